#pragma once
// Key files: a private key must be readable by nobody but its maker.
#include "diagnosis/failure.h"

#include <string>

// Creates `path`, which must not exist yet, with an access list of its own
// (none inherited from the folder) that lets only the user running the tool,
// SYSTEM and the Administrators at it, shares it with no other program while
// it is written, and writes `bytes` through to the disk; a file that could
// not be written whole is deleted again. FileExists, FileNotCreated
// (a = Win32 error, also of building the access list) or FileNotWritten.
Failure WriteOwnerOnlyFile(const std::wstring& path, const std::string& bytes);
