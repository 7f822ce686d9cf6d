/*
 * Reads, writes and replaces small files through Win32 handles opened by OpenShared with read and
 * write sharing. Each handle is held in a ScopedHandle, so an early return still closes it.
 * WriteAll loops because WriteFile may take fewer bytes than asked. ReplaceWholeFile writes to a
 * temporary path, flushes and closes it, and only then renames it over the target.
 */
#include "file_bytes.h"

#include "win32_holders.h"

namespace {

HANDLE OpenShared(const char* path, DWORD access, DWORD disposition)
{
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool WriteAll(HANDLE file, const std::string& content)
{
    size_t written = 0;
    // A write that reports success with zero bytes counts as a failure, so the loop cannot spin
    // without progress.
    while (written < content.size()) {
        DWORD piece = 0;
        if (!WriteFile(file, content.data() + written, static_cast<DWORD>(content.size() - written), &piece,
                       nullptr) ||
            piece == 0)
            return false;
        written += piece;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(const char* path, std::string& content)
{
    ScopedHandle file(OpenShared(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.valid())
        return false;
    std::string bytes;
    char block[4096];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block, sizeof block, &read, nullptr))
            return false;
        if (read == 0)
            break;
        bytes.append(block, read);
    }
    // The bytes are swapped in only after the whole read succeeds, so on any failure the caller's
    // `content` is left as it was.
    content.swap(bytes);
    return true;
}

bool WriteWholeFile(const char* path, const std::string& content)
{
    ScopedHandle file(OpenShared(path, GENERIC_WRITE, CREATE_ALWAYS));
    if (!file.valid() || !WriteAll(file.get(), content))
        return false;
    // The handle is released and closed here, so that the close's own result is checked and
    // returned.
    return CloseHandle(file.release()) != 0;
}

bool ReplaceWholeFile(const char* path, const char* temporaryPath, const std::string& content)
{
    ScopedHandle file(OpenShared(temporaryPath, GENERIC_WRITE, CREATE_ALWAYS));
    bool done = file.valid() && WriteAll(file.get(), content) && FlushFileBuffers(file.get()) &&
                CloseHandle(file.release()) != 0;
    if (done)
        done = MoveFileExA(temporaryPath, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!done) {
        // The error is saved first because the close in reset and DeleteFileA may overwrite it.
        // The handle is closed before the delete because it was opened without delete sharing, and
        // the delete would fail while it is open.
        const DWORD error = GetLastError();
        file.reset();
        DeleteFileA(temporaryPath);
        SetLastError(error);
    }
    return done;
}

bool FileOpensForReading(const char* path)
{
    ScopedHandle file(OpenShared(path, GENERIC_READ, OPEN_EXISTING));
    return file.valid();
}
