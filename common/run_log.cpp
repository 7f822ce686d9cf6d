#include "run_log.h"

#include "diagnosis/run_log_text.h"
#include "game_paths.h"
#include "last_error.h"
#include "small_file.h"

namespace {

HANDLE OpenLog(DWORD access, DWORD disposition)
{
    return CreateFileA(kRunLogPath, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

Failure SizeOf(HANDLE file, Reason reason, uint64_t& size)
{
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value))
        return LastErrorFailure(reason);
    size = static_cast<uint64_t>(value.QuadPart);
    return kSuccess;
}

// Reads up to bytes.size() bytes from `offset`; `bytes` keeps those read.
bool ReadAt(HANDLE file, uint64_t offset, std::string& bytes)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, &at))
        return false;
    bytes.resize(read);
    return true;
}

}  // namespace

Failure TrimRunLogFile()
{
    // The size from the directory first: a log that needs no cut, the
    // usual case, costs no open.
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA(kRunLogPath, GetFileExInfoStandard, &attributes) ||
        ((static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow) <= kRunLogTrimAbove)
        return kSuccess;  // a log that cannot be looked at is the open's to report
    std::string tail;
    bool wholeLog = false;
    {
        const ScopedHandle log(OpenLog(GENERIC_READ, OPEN_EXISTING));
        uint64_t size = 0;
        if (!log.valid())
            return LastErrorFailure(Reason::LogNotTrimmed);
        const Failure failure = SizeOf(log.get(), Reason::LogNotTrimmed, size);
        if (failure.failed())
            return failure;
        // One byte more than is kept, to see whether the kept bytes begin a line.
        tail.resize(size < kRunLogKeptByTrim + 1 ? static_cast<size_t>(size) : kRunLogKeptByTrim + 1);
        if (!ReadAt(log.get(), size - tail.size(), tail))
            return LastErrorFailure(Reason::LogNotTrimmed);
        wholeLog = tail.size() == size;
    }
    const Failure replaced =
        ReplaceSmallFile(std::string(kRunLogPath), KeepNewestRuns(tail, wholeLog, kRunLogKeptByTrim));
    return replaced.failed() ? Fail(Reason::LogNotTrimmed, replaced.a) : kSuccess;
}

Failure OpenRunLogFile(ScopedHandle& log, bool& endsWithLineEnd)
{
    endsWithLineEnd = true;
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
    log.reset(OpenLog(FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS));
    if (!log.valid())
        return LastErrorFailure(Reason::LogUnwritable);
    uint64_t size = 0;
    const Failure failure = SizeOf(log.get(), Reason::LogUnwritable, size);
    if (failure.failed()) {
        log.reset();
        return failure;
    }
    std::string last(1, '\0');
    if (size > 0 && ReadAt(log.get(), size - 1, last) && last.size() == 1)
        endsWithLineEnd = last[0] == '\n';
    return kSuccess;
}

Failure AppendToRunLogFile(HANDLE log, const std::string& bytes)
{
    uint64_t size = 0;
    const Failure failure = SizeOf(log, Reason::LogUnwritable, size);
    if (failure.failed())
        return failure;
    if (size + bytes.size() > kRunLogMost)
        return kSuccess;
    DWORD written = 0;
    if (!WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return LastErrorFailure(Reason::LogUnwritable);
    if (written != bytes.size())
        return Fail(Reason::LogUnwritable, ERROR_WRITE_FAULT);
    return kSuccess;
}
