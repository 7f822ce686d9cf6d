#include "package_runner.h"

#include "ansi_to_wide.h"
#include "diagnosis.h"
#include "folder_lock.h"
#include "game_paths.h"
#include "held_file.h"
#include "input_idle.h"
#include "last_error.h"
#include "local_version.h"
#include "installer_handover.h"
#include "phase_mark.h"
#include "start_decision.h"
#include "system_library.h"
#include "text/hex.h"
#include "win32_holders.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

// Starts the package through the shell with "runas", which shows the consent
// prompt; PackageStartFailed with the Win32 error when it does not start
// (the player refused the prompt). ShellExecuteExW comes from shell32,
// loaded only on this rare path: imported, shell32 and what it pulls in
// would slow every start of Installer under Wine, and with it the hand-over
// Renewer waits for.
Failure StartElevated(const std::wstring& commandLine, ScopedHandle& process)
{
    using ShellExecuteFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW*);
    const auto shellExecute =
        FindFunction<ShellExecuteFunction>(LoadSystemLibrary(L"shell32.dll"), "ShellExecuteExW");
    SHELLEXECUTEINFOW elevated = {};
    elevated.cbSize = sizeof elevated;
    elevated.fMask = SEE_MASK_NOCLOSEPROCESS;
    elevated.lpVerb = L"runas";
    elevated.lpFile = commandLine.c_str();
    elevated.nShow = SW_SHOWNORMAL;
    if (shellExecute == nullptr || !shellExecute(&elevated) || elevated.hProcess == nullptr)
        return LastErrorFailure(Reason::PackageStartFailed);
    process.reset(elevated.hProcess);
    return kSuccess;
}

// The package must be there and readable; nothing is read from it.
Failure CheckPackagePresent()
{
    ScopedHandle package;
    return RunWhileHeld(kPackagePath, [&package] {
        package.reset(CreateFileA(kPackagePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return package.valid() ? kSuccess : FailedStartFailure(false, GetLastError());
    });
}

// Starts the package; on success `process` holds its process handle and
// `thread` its first thread's, when the start gave one.
Failure StartPackage(ScopedHandle& process, ScopedHandle& thread)
{
    // CreateProcessW may write into its command line, so it needs a buffer of
    // its own. The path alone is the command line: the package gets no
    // arguments, and the leading ".\" keeps the search path out of it.
    std::wstring commandLine = AnsiToWide(kPackagePath);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // A scanner still reading the new package may make the start fail with
    // a sharing violation for a moment.
    const Failure failure = RunWhileHeld(kPackagePath, [&] {
        return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started)
                   ? kSuccess
                   : FailedStartFailure(true, GetLastError());
    });
    if (!failure.failed()) {
        process.reset(started.hProcess);
        thread.reset(started.hThread);
        return kSuccess;
    }
    if (DecideAfterFailedStart(static_cast<unsigned long>(failure.a)) != FailedStartAction::StartElevated)
        return failure;
    return StartElevated(commandLine, process);
}

// The package's exit code for the run log: in hexadecimal too when it reads
// as an NTSTATUS or HRESULT (0xC0000005: the package crashed).
std::string PackageEnded(HANDLE process)
{
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return "package ended, its exit code unknown (error " + std::to_string(GetLastError()) + ")";
    std::string ended = "package ended with exit code " + std::to_string(code);
    if (code >= 0x80000000u)
        ended += " (" + HexNumber(code) + ")";
    return ended;
}

// Ends the run log with `failure`'s reason, or as updated, and gives the exit code.
int EndRun(const Failure& failure)
{
    const int exitCode = failure.failed() ? 1 : 0;
    NoteRunOutcome(failure.failed() ? ReasonName(failure.reason) : "updated");
    EndRunLog(exitCode);
    return exitCode;
}

}  // namespace

int RunPackage()
{
    MarkPhase("start");
    // Held until the package has run and is deleted: a second Installer
    // would run it a second time over the same files.
    ScopedHandle folderLock;
    Failure failure = LockFolderForInstaller(folderLock);
    if (failure.failed()) {
        WriteStandingAside(failure, 1);
        return 1;
    }
    // The Renewer that started us waits for this signal, and the player for
    // that Renewer: it goes first, before anything else Installer does.
    AnnounceInstallerHolds();
    MarkPhase("announced");
    DeclareInputIdle();
    // Never cut back here: the Renewer that started us may still be writing.
    BeginRunLog(false, ReadLocalVersion());

    failure = CheckPackagePresent();
    ScopedHandle process;
    ScopedHandle thread;
    if (!failure.failed())
        failure = StartPackage(process, thread);
    if (failure.failed()) {
        WriteDiagnosis(failure);
        return EndRun(failure);
    }
    WriteRunLogNote("package started");
    // Only the package's own process is waited for; what it starts in its
    // turn may outlive it.
    WaitForSingleObject(process.get(), INFINITE);
    WriteRunLogNote(PackageEnded(process.get()));
    process.reset();
    thread.reset();
    // A scanner that opens the package as its process ends would otherwise
    // leave it behind.
    const Failure deleted = DeleteHeldFile(kPackagePath);
    WriteRunLogNote(deleted.failed() ? "package not removed (error " + std::to_string(deleted.a) + ")"
                                     : "package removed");
    return EndRun(kSuccess);
}
