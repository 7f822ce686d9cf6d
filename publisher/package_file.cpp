#include "package_file.h"

#include "package_rules.h"
#include "win32_holders.h"

#include <vector>

namespace {

constexpr DWORD kBlockSize = 1 << 20;

Failure HashFailure(NTSTATUS status)
{
    return Fail(Reason::HashUnavailable, static_cast<uint32_t>(status));
}

}  // namespace

Failure MeasureFile(HANDLE file, FileFacts& facts)
{
    ScopedAlgorithm algorithm;
    ScopedHash hash;
    NTSTATUS status = CngOpenAlgorithmProvider(algorithm.out(), BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (status >= 0)
        status = CngCreateHash(algorithm.get(), hash.out(), nullptr, 0, nullptr, 0, 0);
    if (status < 0)
        return HashFailure(status);
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return Fail(Reason::HashUnavailable, GetLastError());
    FileFacts measured = {};
    std::vector<unsigned char> block(kBlockSize);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, block.data(), kBlockSize, &read, nullptr))
            return Fail(Reason::HashUnavailable, GetLastError());
        if (read == 0)
            break;
        for (DWORD i = 0; i < read && measured.startLength < sizeof measured.start; ++i)
            measured.start[measured.startLength++] = block[i];
        measured.size += read;
        status = CngHashData(hash.get(), block.data(), read, 0);
        if (status < 0)
            return HashFailure(status);
    }
    status = CngFinishHash(hash.get(), measured.sha256, sizeof measured.sha256, 0);
    if (status < 0)
        return HashFailure(status);
    facts = measured;
    return kSuccess;
}

Failure JudgePackageFile(const FileFacts& facts, const PackageCheck& check)
{
    const Failure failure = JudgePackageShape(facts.size, facts.start, facts.startLength, check);
    return failure.failed() ? failure : JudgePackageDigest(facts.sha256, check);
}
