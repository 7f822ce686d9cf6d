/*
 * Verifies a downloaded package file against a PackageCheck. The file is opened once, and its size
 * and first two bytes go to JudgePackageShape. Only when the check names a SHA-256 is the file
 * rewound and hashed whole with BCrypt in 1 MiB blocks, for JudgePackageDigest. A failure to open,
 * size, read or hash the file returns HashUnavailable with the Win32 error or NTSTATUS code, so a
 * file that cannot be checked never passes.
 */
#include "package_verify.h"

#include "package_rules.h"
#include "win32_holders.h"

#include <memory>
#include <new>

namespace {

constexpr DWORD kHashBlockSize = 1 << 20;

bool Succeeded(NTSTATUS status)
{
    // This follows the NTSTATUS convention: success and informational codes are non-negative, and
    // warnings and errors are negative.
    return status >= 0;
}

Failure Sha256OfFile(HANDLE file, unsigned char digest[32])
{
    ScopedAlgorithm algorithm;
    ScopedHash hash;
    NTSTATUS status = BCryptOpenAlgorithmProvider(algorithm.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    // BCryptCreateHash runs only when the provider opened, so the one check below reports
    // whichever status failed first.
    if (Succeeded(status))
        status = BCryptCreateHash(algorithm.get(), hash.out(), nullptr, 0, nullptr, 0, 0);
    if (!Succeeded(status))
        return Fail(Reason::HashUnavailable, static_cast<uint32_t>(status));
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kHashBlockSize]);
    if (!block)
        return Fail(Reason::OutOfMemory);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, block.get(), kHashBlockSize, &read, nullptr))
            return Fail(Reason::HashUnavailable, GetLastError());
        // A successful read of zero bytes marks the end of the file.
        if (read == 0)
            break;
        status = BCryptHashData(hash.get(), block.get(), read, 0);
        if (!Succeeded(status))
            return Fail(Reason::HashUnavailable, static_cast<uint32_t>(status));
    }
    status = BCryptFinishHash(hash.get(), digest, 32, 0);
    if (!Succeeded(status))
        return Fail(Reason::HashUnavailable, static_cast<uint32_t>(status));
    return kSuccess;
}

}  // namespace

Failure VerifyPackageFile(const char* path, const PackageCheck& check)
{
    ScopedHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    if (!file.valid() || !GetFileSizeEx(file.get(), &size))
        return Fail(Reason::HashUnavailable, GetLastError());
    // A file shorter than two bytes gives a smaller `startLength`, and JudgePackageShape receives
    // that real count.
    unsigned char start[2] = {0, 0};
    DWORD startLength = 0;
    if (!ReadFile(file.get(), start, sizeof start, &startLength, nullptr))
        return Fail(Reason::HashUnavailable, GetLastError());
    Failure failure = JudgePackageShape(static_cast<uint64_t>(size.QuadPart), start, startLength, check);
    // This returns the shape failure, or success when no digest is named to compare.
    if (failure.failed() || !check.sha256Named)
        return failure;

    // The two-byte read moved the file pointer. Without rewinding, the hash would skip the first
    // two bytes and never match.
    if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return Fail(Reason::HashUnavailable, GetLastError());
    unsigned char digest[32];
    failure = Sha256OfFile(file.get(), digest);
    if (failure.failed())
        return failure;
    return JudgePackageDigest(digest, check);
}
