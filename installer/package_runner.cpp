#include "package_runner.h"

#include "ansi_to_wide.h"
#include "diagnosis.h"
#include "file_hash.h"
#include "folder_lock.h"
#include "game_paths.h"
#include "held_file.h"
#include "input_idle.h"
#include "last_error.h"
#include "installer_handover.h"
#include "package/installer_arguments.h"
#include "phase_mark.h"
#include "start_decision.h"
#include "system_library.h"
#include "version_file.h"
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

// What Renewer handed over on the command line (see installer_arguments.h).
ArgumentsFound ReadArguments(InstallerArguments& arguments)
{
    // One unit past the most Installer reads is enough to tell a line too long.
    std::string line;
    for (const wchar_t* unit = GetCommandLineW(); *unit != L'\0' && line.size() <= kMostInstallerCommandLine; ++unit)
        line.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '\x80');
    return ParseInstallerCommandLine(line.data(), line.size(), arguments);
}

// Opens the package for reading, sharing reading only: while the handle is
// open nobody can write, replace, rename or delete it, and it can still be
// started, since starting a program opens its file for execution and reading
// and shares reading (the image is mapped with read sharing).
Failure OpenHeldPackage(ScopedHandle& package)
{
    return RunWhileHeld(kPackagePath, [&package] {
        package.reset(CreateFileA(kPackagePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        return package.valid() ? kSuccess : FailedStartFailure(false, GetLastError());
    });
}

// The held package against what Renewer checked: its size, and its SHA-256
// when Renewer had one, read through the held handle.
Failure CheckHeldPackage(HANDLE package, const InstallerArguments& arguments)
{
    if (!arguments.sizeGiven && !arguments.sha256Given)
        return kSuccess;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(package, &size))
        return LastErrorFailure(Reason::HashUnavailable);
    const uint64_t length = static_cast<uint64_t>(size.QuadPart);
    unsigned char digest[kSha256Size] = {};
    if (arguments.sha256Given && (!arguments.sizeGiven || length == arguments.size)) {
        FileHash hash(Reason::HashUnavailable);
        Failure failure = hash.start(package);
        if (!failure.failed())
            failure = hash.hashUpTo(length);
        if (!failure.failed())
            failure = hash.finish(digest);
        if (failure.failed())
            return failure;
    }
    return JudgeHeldPackage(arguments, length, digest);
}

// Starts the package; on success `process` holds its process handle.
Failure StartPackage(ScopedHandle& process)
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
        const ScopedHandle thread(started.hThread);
        return kSuccess;
    }
    if (DecideAfterFailedStart(static_cast<unsigned long>(failure.a)) != FailedStartAction::StartElevated)
        return failure;
    return StartElevated(commandLine, process);
}

// Holds the package so that it cannot change, checks it against what Renewer
// handed over and starts it. The hold ends only once the package's process
// has started (through the consent prompt too): what runs is what was checked.
Failure StartCheckedPackage(const InstallerArguments& arguments, ScopedHandle& process)
{
    ScopedHandle package;
    Failure failure = OpenHeldPackage(package);
    if (!failure.failed())
        failure = CheckHeldPackage(package.get(), arguments);
    if (!failure.failed())
        failure = StartPackage(process);
    return failure;
}

// The package did not run: the version Renewer recorded for it must not
// stay, or the next start would find the launcher current and never fetch
// the update again. Installer started without a previous version (by hand,
// or by an older Renewer) has nothing to put back.
void PutPreviousVersionBack(const InstallerArguments& arguments)
{
    if (!arguments.previousVersionGiven)
        return;
    // Renewer records the new version after starting Installer, and a package
    // that fails at once brings Installer here before that write: written
    // now, the previous version would be overwritten again. Renewer exits
    // only after its write, holding its mutex of the folder until then.
    AwaitRenewersLeaving(kRenewerLeavesMs);
    const Failure failure = WriteVersionFile(arguments.previousVersion);
    if (failure.failed())
        WriteDiagnosis(Fail(Reason::VersionNotRestored, failure.a));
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
        WriteDiagnosis(failure);
        return 1;
    }
    // The Renewer that started us waits for this signal, and the player for
    // that Renewer: it goes first, before anything else Installer does.
    AnnounceInstallerHolds();
    MarkPhase("announced");
    DeclareInputIdle();

    InstallerArguments arguments;
    if (ReadArguments(arguments) == ArgumentsFound::Malformed) {
        WriteDiagnosis(Fail(Reason::InstallerArgumentsMalformed));
        return 1;
    }
    ScopedHandle process;
    failure = StartCheckedPackage(arguments, process);
    if (failure.failed()) {
        WriteDiagnosis(failure);
        PutPreviousVersionBack(arguments);
        return 1;
    }
    // Only the package's own process is waited for; what it starts in its
    // turn may outlive it. Whatever its exit code, it ran: the new version
    // stays recorded, and the code is for the publisher's support to read.
    WaitForSingleObject(process.get(), INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.get(), &exitCode) && exitCode != 0)
        WriteDiagnosis(Fail(Reason::PackageExitCode, exitCode));
    process.reset();
    // A scanner that opens the package as its process ends would otherwise
    // leave it behind.
    DeleteHeldFile(kPackagePath);
    return 0;
}
