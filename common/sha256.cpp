/*
 * Wraps CNG's SHA-256 in an object that holds its provider and hash handles and is used in the
 * order start, add, finish. Sha256Digest runs those three steps once over a buffer and stops at
 * the first failure. Every CNG failure carries the reason given at construction.
 */
#include "sha256.h"

#include "bcrypt_library.h"
#include "io/io_sizes.h"

Failure Sha256::start()
{
    // The hash object is created only when the provider opened, and a failure of either step is
    // reported with its NTSTATUS.
    NTSTATUS status = CngOpenAlgorithmProvider(algorithm_.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (CngSucceeded(status))
        status = CngCreateHash(algorithm_.get(), hash_.out(), nullptr, 0, nullptr, 0, 0);
    return CngSucceeded(status) ? kSuccess : CngFailure(reason_, status);
}

Failure Sha256::add(const void* data, size_t length)
{
    // CNG takes a ULONG length: a larger piece goes in several calls.
    auto bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (length > 0) {
        const ULONG piece = static_cast<ULONG>(length < kMostPerCall ? length : kMostPerCall);
        // add uses the hash object that start made, so it must follow a successful start.
        const NTSTATUS status = CngHashData(hash_.get(), bytes, piece, 0);
        if (!CngSucceeded(status))
            return CngFailure(reason_, status);
        bytes += piece;
        length -= piece;
    }
    return kSuccess;
}

Failure Sha256::finish(unsigned char digest[kSha256Size])
{
    // Writes exactly kSha256Size bytes into digest.
    const NTSTATUS status = CngFinishHash(hash_.get(), digest, kSha256Size, 0);
    return CngSucceeded(status) ? kSuccess : CngFailure(reason_, status);
}

Failure Sha256Digest(const void* data, size_t length, unsigned char digest[kSha256Size], Reason reason)
{
    Sha256 hash(reason);
    Failure failure = hash.start();
    if (!failure.failed())
        failure = hash.add(data, length);
    if (!failure.failed())
        failure = hash.finish(digest);
    return failure;
}
