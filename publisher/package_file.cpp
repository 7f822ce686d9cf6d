#include "package_file.h"

#include "package/package_rules.h"
#include "sha256.h"

#include <vector>

namespace {

constexpr DWORD kBlockSize = 1 << 20;

}  // namespace

Failure MeasureFile(HANDLE file, FileFacts& facts)
{
    Sha256 hash(Reason::HashUnavailable);
    Failure failure = hash.start();
    if (failure.failed())
        return failure;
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
        failure = hash.add(block.data(), read);
        if (failure.failed())
            return failure;
    }
    failure = hash.finish(measured.sha256);
    if (failure.failed())
        return failure;
    facts = measured;
    return kSuccess;
}

Failure JudgePackageFile(const FileFacts& facts, const PackageCheck& check)
{
    const Failure failure = JudgePackageShape(facts.size, facts.start, facts.startLength, check);
    return failure.failed() ? failure : JudgePackageDigest(facts.sha256, check);
}
