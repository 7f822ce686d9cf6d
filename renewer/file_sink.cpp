#include "file_sink.h"

#include <utility>

namespace {

uint64_t LastError()
{
    return static_cast<uint64_t>(GetLastError());
}

// Windows refuses to delete or replace a read-only file, and a leftover of
// ours marked read-only would block every later download.
void ClearReadOnly(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

}  // namespace

FileSink::FileSink(const char* path, ProgressCallback progress) : path_(path), progress_(std::move(progress)) {}

FileSink::~FileSink()
{
    file_.reset();
    if (created_ && !committed_)
        DeleteFileA(path_.c_str());
}

Failure FileSink::begin(uint64_t total)
{
    // A new file rather than a truncated one: truncating a large file and
    // writing it again makes the close flush for a long time under Wine.
    ClearReadOnly(path_.c_str());
    DeleteFileA(path_.c_str());
    file_.reset(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.valid())
        return Fail(Reason::ScratchFileFailed, LastError());
    created_ = true;
    received_ = 0;
    total_ = total;
    if (progress_)
        progress_(0, total_);
    return kSuccess;
}

Failure FileSink::write(const char* data, size_t length)
{
    while (length > 0) {
        const DWORD piece = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        if (!WriteFile(file_.get(), data, piece, &written, nullptr) || written == 0)
            return Fail(Reason::ScratchWriteFailed, LastError());
        data += written;
        length -= written;
        received_ += written;
    }
    if (progress_)
        progress_(received_, total_);
    return kSuccess;
}

Failure FileSink::finish()
{
    // No FlushFileBuffers: the bytes need to reach the file, not the disk,
    // and forcing a large file to the disk would cost seconds.
    if (!CloseHandle(file_.release()))
        return Fail(Reason::ScratchWriteFailed, LastError());
    return kSuccess;
}

Failure FileSink::commitTo(const char* finalPath)
{
    ClearReadOnly(finalPath);
    if (!MoveFileExA(path_.c_str(), finalPath, MOVEFILE_REPLACE_EXISTING))
        return Fail(Reason::PackageRenameFailed, LastError());
    committed_ = true;
    return kSuccess;
}
