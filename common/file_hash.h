#pragma once
// SHA-256 of a file read a block at a time: the one loop behind the hash
// Renewer keeps of the package while it arrives and the publisher's measure
// of a package. The file is read from where it stands, through a handle the
// caller holds.
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"
#include "sha256.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class FileHash {
public:
    // A failed read or CNG call is reported under `reason`, with the Win32
    // error or the NTSTATUS as its a.
    explicit FileHash(Reason reason);

    Failure start(HANDLE file);
    // Reads and hashes until `total` bytes are hashed in all; a file that
    // ends before fails with ERROR_HANDLE_EOF.
    Failure hashUpTo(uint64_t total);
    // Reads and hashes what is left of the file.
    Failure hashToEnd();
    Failure finish(unsigned char digest[kSha256Size]);

    uint64_t hashed() const { return hashed_; }
    // The file's first bytes, up to two, for the "MZ" test.
    const unsigned char* head() const { return head_; }
    size_t headLength() const { return headLength_; }

private:
    Failure hashBlock(DWORD want, DWORD& read);

    Reason reason_;
    Sha256 hash_;
    HANDLE file_ = nullptr;
    std::unique_ptr<unsigned char[]> block_;
    uint64_t hashed_ = 0;
    unsigned char head_[2] = {0, 0};
    size_t headLength_ = 0;
};
