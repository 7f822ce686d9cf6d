#pragma once
// The package as the publisher has it on disk: measured for the record, and
// checked against a record by the rules Renewer applies after a download.
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <cstdint>
#include <string>

// What one read of the package tells.
struct FileFacts {
    uint64_t size;
    unsigned char sha256[kSha256Size];
};

// Opens the package at `path`, reads it whole into `facts` and judges it as
// Renewer judges a download: a Windows executable, of the size and SHA-256
// `check` names where it names them. FileUnreadable (a = Win32 error of the
// open), HashUnavailable, or the package rules' failure.
Failure MeasurePackageFile(const std::wstring& path, const PackageCheck& check, FileFacts& facts);
