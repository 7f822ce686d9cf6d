#pragma once
#include <string>

// Names a release puts on a server's disk (its version's folder, its
// package's file) must survive the copy from a Windows PC to any server:
// Windows drops a trailing dot or blank from a file name, so "1.0.4." is
// stored as "1.0.4" while the record names "1.0.4.", and it takes CON, NUL,
// COM1 and the other device names, with any extension, for devices.

// Why `name` cannot be kept as it stands, in English, naming it as `what`
// ("the version", say); empty when it can.
std::string KeptNameProblem(const std::string& what, const std::string& name);

// The same for every name in the path of a record's `url` (a path, or an
// absolute URL whose path is looked at), "." and ".." apart.
std::string KeptPathProblem(const std::string& url);
