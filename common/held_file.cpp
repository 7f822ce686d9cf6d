#include "held_file.h"

#include "diagnosis.h"
#include "folder/file_hold.h"
#include "program_name.h"
#include "temporary_path.h"
#include "win32_holders.h"

#include <windows.h>

#include <string>

namespace {

std::string FolderOf(const char* file)
{
    const std::string path(file);
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Windows does not honour the read-only attribute of a folder, so only an
// attempt shows whether new files may be made in it: a folder under Program
// Files refuses a standard player, a held file does not make the folder
// refuse anything.
bool FolderRefusesWrites(const char* file)
{
    const std::string probe = TemporaryPathFor(FolderOf(file) + "\\renewer-write-probe");
    ScopedHandle handle(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (handle.valid())
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

// Access denied is final where no waiting helps: a read-only file (a delete
// or a write of it) or a folder that refuses new files.
bool WritesRefused(const char* file)
{
    const DWORD attributes = GetFileAttributesA(file);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return true;
    return FolderRefusesWrites(file);
}

}  // namespace

Failure RunWhileHeld(const char* file, const std::function<Failure()>& operation)
{
    // The bound is of time passed, the failed tries included: a try can take
    // a while itself (under Wine a sharing violation is not reported at once).
    uint64_t firstFailure = 0;
    uint64_t waitedMs = 0;
    bool probed = false;
    bool folderRefuses = false;
    for (;;) {
        const Failure failure = operation();
        if (!failure.failed()) {
            if (waitedMs > 0)
                WriteDiagnosisLine(WaitedLine(kProgramName, waitedMs, file));
            return failure;
        }
        const DWORD error = static_cast<DWORD>(failure.a);
        if (firstFailure == 0)
            firstFailure = GetTickCount64();
        if (error == ERROR_ACCESS_DENIED && !probed) {
            probed = true;
            folderRefuses = WritesRefused(file);
        }
        waitedMs = GetTickCount64() - firstFailure;
        const uint32_t pause =
            HeldFilePauseMs(error, folderRefuses, waitedMs > kFileHoldBoundMs ? kFileHoldBoundMs
                                                                             : static_cast<uint32_t>(waitedMs));
        if (pause == 0)
            return failure;
        Sleep(pause);
        waitedMs = GetTickCount64() - firstFailure;
    }
}

Failure DeleteHeldFile(const char* file)
{
    return RunWhileHeld(file, [file]() -> Failure {
        if (DeleteFileA(file))
            return kSuccess;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? kSuccess : Fail(Reason::FileNotDeleted, error);
    });
}
