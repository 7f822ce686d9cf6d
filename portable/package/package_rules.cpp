/*
 * Judges a package in two steps, its shape from size and first bytes, then its digest. The order
 * of checks picks the reason given: a malformed record key wins over everything, and a size the
 * record names wins over emptiness.
 */
#include "package/package_rules.h"

#include <cstring>

Failure JudgePackageShape(uint64_t size, const unsigned char* start, size_t startLength, const PackageCheck& check)
{
    if (check.malformed)
        return Fail(Reason::PackageKeyMalformed);
    if (check.sizeNamed && size != check.size)
        return Fail(Reason::PackageSizeMismatch, size, check.size);
    if (size == 0)
        return Fail(Reason::PackageEmpty);
    if (startLength < 2 || start[0] != 'M' || start[1] != 'Z')
        return Fail(Reason::PackageNotExecutable);
    return kSuccess;
}

Failure JudgePackageDigest(const unsigned char digest[kSha256Size], const PackageCheck& check)
{
    // With no digest named, any digest passes.
    if (check.sha256Named && std::memcmp(digest, check.sha256, kSha256Size) != 0)
        return Fail(Reason::PackageHashMismatch);
    return kSuccess;
}
