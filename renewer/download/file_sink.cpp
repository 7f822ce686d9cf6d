#include "download/file_sink.h"

#include "held_file.h"
#include "small_file.h"
#include "last_error.h"
#include "phase_mark.h"

#include <utility>

namespace {

// Windows refuses to delete or replace a read-only file, and a leftover of
// ours marked read-only would block every later download.
void ClearReadOnly(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

}  // namespace

FileSink::FileSink(const char* path, ProgressCallback progress, bool hash, bool keepOnFailure)
    : path_(path), progress_(std::move(progress)), hash_(hash), keepOnFailure_(keepOnFailure)
{
}

FileSink::~FileSink()
{
    hasher_.stop();
    file_.reset();
    if (exists_ && !committed_ && !keepOnFailure_)
        DeleteHeldFile(path_.c_str());
}

Failure FileSink::openFile(DWORD disposition)
{
    const HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const Failure failure = file == INVALID_HANDLE_VALUE ? LastErrorFailure(Reason::ScratchFileFailed) : kSuccess;
    file_.reset(file);
    return failure;
}

Failure FileSink::openForAppend(uint64_t length)
{
    if (!file_.valid()) {
        const Failure opened = RunWhileHeld(path_.c_str(), [this] { return openFile(OPEN_EXISTING); });
        if (opened.failed())
            return opened;
    }
    LARGE_INTEGER end;
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(file_.get(), zero, &end, FILE_END))
        return LastErrorFailure(Reason::ScratchFileFailed);
    if (static_cast<uint64_t>(end.QuadPart) != length)
        return Fail(Reason::ScratchLengthDiffers, static_cast<uint64_t>(end.QuadPart), length);
    exists_ = true;
    size_ = length;
    if (hash_ && !hasher_.running()) {
        // The hash starts from the first byte: the kept ones are read back.
        const Failure failure = hasher_.start(path_);
        if (failure.failed())
            return failure;
        hasher_.advance(size_);
    }
    return kSuccess;
}

Failure FileSink::adopt(uint64_t length)
{
    return openForAppend(length);
}

Failure FileSink::begin(uint64_t offset, uint64_t total)
{
    if (offset > 0) {
        const Failure failure = openForAppend(offset);
        if (failure.failed())
            return failure;
        resumed_ = true;
    } else {
        const Failure failure = fresh_ ? kSuccess : makeAnew();
        if (failure.failed())
            return failure;
        if (hash_) {
            const Failure started = hasher_.start(path_);
            if (started.failed())
                return started;
        }
    }
    fresh_ = false;
    if (progress_)
        progress_(size_, total);
    total_ = total;
    return kSuccess;
}

Failure FileSink::create()
{
    const Failure failure = makeAnew();
    fresh_ = !failure.failed();
    return failure;
}

Failure FileSink::makeAnew()
{
    // A new file (delete, then CREATE_NEW), never a truncated one: under
    // Wine, closing a file that CREATE_ALWAYS truncated and filled again
    // waits about 0.1 s for every 256 MiB to reach the disk.
    hasher_.stop();
    file_.reset();
    ClearReadOnly(path_.c_str());
    // A scanner holding the earlier scratch file blocks the delete, or
    // leaves it pending so that the create is denied: both pass.
    const Failure created = RunWhileHeld(path_.c_str(), [this] {
        if (!DeleteFileA(path_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            return LastErrorFailure(Reason::ScratchFileFailed);
        return openFile(CREATE_NEW);
    });
    if (created.failed())
        return created;
    exists_ = true;
    size_ = 0;
    resumed_ = false;
    return kSuccess;
}

Failure FileSink::write(const char* data, size_t length)
{
    size_t written = 0;
    const Failure failure = WriteBytes(file_.get(), data, length, Reason::ScratchWriteFailed, written);
    size_ += written;
    if (failure.failed())
        return failure;
    if (hash_)
        hasher_.advance(size_);
    if (size_ == total_)
        MarkPhase("last byte written");
    if (progress_)
        progress_(size_, total_);
    return kSuccess;
}

Failure FileSink::finish(unsigned char digest[kSha256Size])
{
    // No FlushFileBuffers: the bytes need to reach the file, not the disk,
    // and forcing a large file to the disk would cost seconds.
    if (!CloseHandle(file_.release()))
        return LastErrorFailure(Reason::ScratchWriteFailed);
    MarkPhase("scratch closed");
    if (!hash_)
        return kSuccess;
    const Failure failure = hasher_.finish(digest);
    MarkPhase("hash ready");
    return failure;
}

Failure FileSink::commitTo(const char* finalPath)
{
    ClearReadOnly(finalPath);
    // Held, the new file cannot be renamed (error 32), and the earlier
    // package cannot be replaced (error 5): both are waited out.
    const Failure renamed = RunWhileHeld(finalPath, [this, finalPath] {
        if (!MoveFileExA(path_.c_str(), finalPath, MOVEFILE_REPLACE_EXISTING))
            return LastErrorFailure(Reason::PackageRenameFailed);
        return kSuccess;
    });
    if (renamed.failed())
        return renamed;
    committed_ = true;
    return kSuccess;
}

void FileSink::discard()
{
    fresh_ = false;
    hasher_.stop();
    file_.reset();
    if (exists_)
        DeleteHeldFile(path_.c_str());
    exists_ = false;
    size_ = 0;
    resumed_ = false;
}
