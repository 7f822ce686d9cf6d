#pragma once
// Bin\launcherVersion.txt, the installed launcher version: Renewer decides
// on it and records a new one, and both programs name it in the run log.
#include "diagnosis/failure.h"

#include <string>

// The installed launcher version; empty when the file is missing or unreadable.
std::string ReadLocalVersion();

// Replaces the version file's content with `version`, no line end added.
Failure WriteLocalVersion(const std::string& version);
