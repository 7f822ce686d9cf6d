#pragma once
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <cstddef>
#include <cstdint>

// Judges a downloaded package by its length and its first bytes (at most
// two are looked at): what the record names must hold, and it must be a
// Windows executable at all, which always begins with "MZ". Installer could
// start nothing else, and recording a version for it would lose the update.
Failure JudgePackageShape(uint64_t size, const unsigned char* start, size_t startLength, const PackageCheck& check);

// Judges the package's SHA-256 against the record's, when it names one.
Failure JudgePackageDigest(const unsigned char digest[kSha256Size], const PackageCheck& check);
