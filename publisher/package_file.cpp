/*
 * Measures a package in one sequential read. FileHash hashes the open file to its end, yielding
 * the SHA-256, the byte count and the first bytes. The package rules then judge the shape and the
 * digest against `check`.
 */
#include "package_file.h"

#include "file_hash.h"
#include "package/package_rules.h"
#include "win32_holders.h"

Failure MeasurePackageFile(const std::wstring& path, const PackageCheck& check, FileFacts& facts)
{
    FileHash hash(Reason::HashUnavailable);
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return Fail(Reason::FileUnreadable, GetLastError());
    // The facts are filled in locally and copied out only when every step succeeds, so `facts` is
    // left untouched on any failure.
    FileFacts measured = {};
    Failure failure = hash.start(file.get());
    if (!failure.failed())
        failure = hash.hashToEnd();
    if (!failure.failed())
        failure = hash.finish(measured.sha256);
    if (failure.failed())
        return failure;
    // The size is the count of bytes actually hashed, from the same read as the digest.
    measured.size = hash.hashed();
    failure = JudgePackageShape(measured.size, hash.head(), hash.headLength(), check);
    if (!failure.failed())
        failure = JudgePackageDigest(measured.sha256, check);
    if (failure.failed())
        return failure;
    facts = measured;
    return kSuccess;
}
