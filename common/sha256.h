#pragma once
// SHA-256 through CNG, the one way the programs hash: the package as it
// arrives, the package the publisher measures, the statement a release
// signature covers. A CNG failure is reported under the reason the caller
// gives, with the NTSTATUS as `a`: each caller's diagnosis stays its own.
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"
#include "win32_holders.h"

#include <cstddef>

// A digest fed piece by piece: start, add as often as needed, finish.
class Sha256 {
public:
    explicit Sha256(Reason reason) : reason_(reason) {}
    Failure start();
    Failure add(const void* data, size_t length);
    Failure finish(unsigned char digest[kSha256Size]);

private:
    Reason reason_;
    ScopedAlgorithm algorithm_;
    ScopedHash hash_;
};

// The digest of `length` bytes held in memory.
Failure Sha256Digest(const void* data, size_t length, unsigned char digest[kSha256Size], Reason reason);
