#pragma once
#include "failure.h"
#include "version_record.h"

// Checks the file at `path` against what the record names (its length and
// SHA-256) and that it is a Windows executable. Anything that keeps a check
// from being made fails it.
Failure VerifyPackageFile(const char* path, const PackageCheck& check);
