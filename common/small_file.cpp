/*
 * Reads and writes whole small files through Win32 handles. One template body serves both narrow
 * and wide paths through the overloads below. Reading checks the size against kSmallFileMost
 * before it allocates, then loops until every byte is in. Writing goes through WriteBytes in
 * capped pieces. A replace writes and flushes a temporary file, closes it, renames it over the
 * target, and removes it again on any failure.
 */
#include "small_file.h"

#include "io/io_sizes.h"
#include "last_error.h"
#include "temporary_path.h"
#include "win32_holders.h"

namespace {

// The narrow and the wide calls, so each operation is written once.
HANDLE Open(const char* path, DWORD access, DWORD disposition)
{
    // Null security attributes make the handle non-inheritable. Sharing reading and writing, but
    // not deleting, means a rename or delete of a file that is open here fails.
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

HANDLE Open(const wchar_t* path, DWORD access, DWORD disposition)
{
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

BOOL Rename(const char* from, const char* to)
{
    // REPLACE_EXISTING lets the temporary take the name of an existing file, and WRITE_THROUGH
    // returns only once the move has reached the disk.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

BOOL Rename(const wchar_t* from, const wchar_t* to)
{
    return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void Remove(const char* path)
{
    // The result is ignored, because removal only tidies up after a failure that is already being
    // reported.
    DeleteFileA(path);
}

void Remove(const wchar_t* path)
{
    DeleteFileW(path);
}

template <typename Char>
Failure ReadFrom(const Char* path, std::string& bytes)
{
    ScopedHandle file(Open(path, GENERIC_READ, OPEN_EXISTING));
    LARGE_INTEGER size;
    if (!file.valid() || !GetFileSizeEx(file.get(), &size))
        return LastErrorFailure(Reason::FileUnreadable);
    // The size is judged before the buffer is allocated, so an oversized file fails with
    // FileTooLarge instead of a huge allocation.
    if (static_cast<uint64_t>(size.QuadPart) > kSmallFileMost)
        return Fail(Reason::FileTooLarge, static_cast<uint64_t>(size.QuadPart), kSmallFileMost);
    std::string content(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // ReadFile may deliver fewer bytes than asked, so each pass advances by what the call actually
    // read.
    for (size_t at = 0; at < content.size(); at += read) {
        if (!ReadFile(file.get(), &content[at], static_cast<DWORD>(content.size() - at), &read, nullptr))
            return LastErrorFailure(Reason::FileUnreadable);
        if (read == 0)
            return Fail(Reason::FileUnreadable, ERROR_HANDLE_EOF);  // it shrank while read
    }
    bytes.swap(content);
    return kSuccess;
}

// Writes every byte; `flush` when the content must be on the disk before
// anything goes on (a rename, or a file that must never be half there).
Failure WriteAll(HANDLE file, const std::string& bytes, bool flush)
{
    size_t written = 0;
    const Failure failure = WriteBytes(file, bytes.data(), bytes.size(), Reason::FileNotWritten, written);
    if (failure.failed())
        return failure;
    // FlushFileBuffers runs only when asked, because it waits for the disk.
    if (flush && !FlushFileBuffers(file))
        return LastErrorFailure(Reason::FileNotWritten);
    return kSuccess;
}

template <typename Char>
Failure ReplaceThrough(const Char* path, const Char* temporaryPath, const std::string& bytes)
{
    ScopedHandle file(Open(temporaryPath, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.valid())
        return LastErrorFailure(Reason::FileNotCreated);
    Failure failure = WriteAll(file.get(), bytes, true);
    // The handle must be closed before the rename: it does not share deleting, so MoveFileEx would
    // be refused while it is open. release() hands ownership to CloseHandle so the holder never
    // closes it a second time.
    if (!failure.failed() && !CloseHandle(file.release()))
        failure = LastErrorFailure(Reason::FileNotWritten);
    if (!failure.failed() && !Rename(temporaryPath, path))
        failure = LastErrorFailure(Reason::FileNotRenamed);
    if (failure.failed()) {
        // After a failed write the handle is still held, and reset closes it so that this
        // program's own handle does not block the delete.
        file.reset();
        Remove(temporaryPath);
    }
    return failure;
}

}  // namespace

Failure WriteBytes(HANDLE file, const char* data, size_t length, Reason reason, size_t& written)
{
    written = 0;
    while (written < length) {
        const size_t left = length - written;
        DWORD piece = 0;
        // Each call writes at most kMostPerCall bytes. written grows only by what each call
        // reports, so after a failure it still counts the bytes that got out.
        if (!WriteFile(file, data + written, static_cast<DWORD>(left < kMostPerCall ? left : kMostPerCall), &piece,
                       nullptr))
            return LastErrorFailure(reason);
        // A call that succeeds but writes nothing would loop forever, so it is reported as
        // ERROR_WRITE_FAULT.
        if (piece == 0)
            return Fail(reason, ERROR_WRITE_FAULT);
        written += piece;
    }
    return kSuccess;
}

Failure ReadSmallFile(const char* path, std::string& bytes)
{
    return ReadFrom(path, bytes);
}

Failure ReadSmallFile(const wchar_t* path, std::string& bytes)
{
    return ReadFrom(path, bytes);
}

Failure WriteSmallFile(const char* path, const std::string& bytes)
{
    ScopedHandle file(Open(path, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.valid())
        return LastErrorFailure(Reason::FileNotCreated);
    // There is no flush here, because the content is replaced in place; a caller that needs all or
    // nothing uses ReplaceSmallFile.
    const Failure failure = WriteAll(file.get(), bytes, false);
    if (failure.failed())
        return failure;
    // A failed close counts as a failed write, since buffered bytes may not have been written.
    if (!CloseHandle(file.release()))
        return LastErrorFailure(Reason::FileNotWritten);
    return kSuccess;
}

Failure ReplaceSmallFile(const std::string& path, const std::string& bytes)
{
    return ReplaceThrough(path.c_str(), TemporaryPathFor(path).c_str(), bytes);
}

Failure ReplaceSmallFile(const std::wstring& path, const std::string& bytes)
{
    return ReplaceThrough(path.c_str(), TemporaryPathFor(path).c_str(), bytes);
}

bool FileOpensForReading(const char* path)
{
    // The file is opened and closed at once, and any failure, such as a missing file or refused
    // access, gives false.
    ScopedHandle file(Open(path, GENERIC_READ, OPEN_EXISTING));
    return file.valid();
}
