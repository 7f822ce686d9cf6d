#pragma once
// The package as the publisher has it on disk: measured for the record, and
// checked against a record by the rules Renewer applies after a download.
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// What one read of a file tells.
struct FileFacts {
    uint64_t size;
    unsigned char sha256[kSha256Size];
    unsigned char start[2];  // its first bytes, for the "MZ" test
    size_t startLength;
};

// Reads an open file from its start.
Failure MeasureFile(HANDLE file, FileFacts& facts);

// Whether the file is the package `check` names: a Windows executable of the
// named size and SHA-256.
Failure JudgePackageFile(const FileFacts& facts, const PackageCheck& check);
