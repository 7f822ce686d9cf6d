#pragma once
#include "diagnosis/failure.h"

#include <cstdint>
#include <string>

// Names a release puts on a server's disk (its version's folder, its
// package's file) must survive the copy from a Windows PC to any server:
// Windows drops a trailing dot or blank from a file name, so "1.0.4." is
// stored as "1.0.4" while the record names "1.0.4.", and it takes CON, NUL,
// COM1 and the other device names, with any extension, for devices.

// Whether `name` can be kept as it stands: NameEndsInDot, NameEndsInBlank
// or NameIsDevice when not.
Failure CheckKeptName(const std::string& name);

// The same for every name in the path of a record's `url` (a path, or an
// absolute URL whose path is looked at), "." and ".." apart; `refused`
// receives the name at fault.
Failure CheckKeptPath(const std::string& url, std::string& refused);

// The device NameIsDevice's a stands for, in capitals ("COM1").
std::string KeptDeviceName(uint64_t device);
