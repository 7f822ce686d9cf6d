#include "update_driver.h"

#include "console.h"
#include "diagnosis.h"
#include "folder_lock.h"
#include "game_paths.h"
#include "installer_handover.h"
#include "last_error.h"
#include "launcher_probe.h"
#include "console/messages.h"
#include "download/package_download.h"
#include "download/package_transport.h"
#include "record/package_url.h"
#include "phase_mark.h"
#include "download/progress_display.h"
#include "record/record_address.h"
#include "record/record_fetch.h"
#include "record/signed_release_accept.h"
#include "small_file.h"
#include "update_files.h"
#include "win32_holders.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

void Diagnose(Stage stage, const Failure& failure)
{
    WriteDiagnosis(stage, failure);
}

// Starts a program and lets it run on its own; a start that fails is
// `failed`, with the Win32 error as its a. Not WinExec: once WinHTTP has loaded user32, WinExec waits
// for the started program to go input-idle, which a launcher busy with its
// own start-up, or a windowless one, takes long to do or never does (about
// 30 s under Wine): the player would see Renewer linger.
Failure StartProgram(const char* commandLine, Reason failed)
{
    std::string line(commandLine);  // CreateProcessA may write into its command line
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return LastErrorFailure(failed);
    const ScopedHandle process(started.hProcess);
    const ScopedHandle thread(started.hThread);
    return kSuccess;
}

bool LauncherFilePresent()
{
    return FileOpensForReading(kLauncherPath);
}

int FailWithMessage(const wchar_t* message)
{
    ConsoleWrite(message);
    WaitForKey();
    CloseConsole();
    return 1;
}

int ReportConfigurationFailure(const Failure& failure, Stage stage = Stage::Config)
{
    Diagnose(stage, failure);
    OpenConsole();
    return FailWithMessage(kConfigurationFailedMessage);
}

// Fetches the package from where the record says, checks it and gives it the
// package's name; the progress line follows the scratch file.
Failure FetchPackage(const ServerAddress& server, const VersionInfo& remote, const PackageLocation& location,
                     ProgressDisplay& progress)
{
    PackageFetch fetch;
    Failure failure = OpenPackageFetch(server, remote, location, fetch);
    if (!failure.failed())
        failure = DownloadPackage(
            remote.package, fetch, [&progress](uint64_t received, uint64_t total) { progress.show(received, total); },
            [&progress]() { progress.finish(); });
    if (failure.failed())
        progress.interrupt();
    return failure;
}

}  // namespace

int RunUpdate()
{
    MarkPhase("start");
    // Held until exit: one Renewer at a time works in the game folder, and
    // none while Installer replaces the launcher. A copy that finds the
    // folder busy shows nothing: the copy at work, or the package, is on
    // screen already.
    ScopedHandle folderLock;
    const Failure busy = LockFolderForRenewer(folderLock);
    if (busy.failed()) {
        Diagnose(Stage::Lock, busy);
        return 1;
    }

    VersionInfo remote;
    ClearVersionInfo(remote);

    if (IsLauncherRunning()) {
        Diagnose(Stage::Launcher, Fail(Reason::LauncherRunning));
        OpenConsole();
        return FailWithMessage(kLauncherBusyMessage);
    }

    const std::string localVersion = ReadLocalVersion();
    RecordAddress recordAddress;
    Failure failure = ReadRecordAddress(recordAddress);
    if (failure.failed())
        return ReportConfigurationFailure(failure);
    failure = FetchVersionInfo(recordAddress, remote);
    if (failure.failed())
        return ReportConfigurationFailure(failure);
    // Before anything is decided on it, the current path included.
    failure = AcceptSignedRelease(remote);
    if (failure.failed())
        return ReportConfigurationFailure(failure, Stage::Signature);

    if (localVersion == remote.latestVersion && LauncherFilePresent()) {
        // A launcher that fails to start is the launcher's matter: not reported.
        StartProgram(kLauncherCommand, Reason::LauncherStartFailed);
        return 0;
    }

    OpenConsole();
    if (remote.latestVersion[0] == '\0' && remote.remoteLatestLauncherUrl[0] == '\0') {
        Diagnose(Stage::Record, Fail(Reason::NothingToFetch));
        return FailWithMessage(kUpdateFailedMessage);
    }

    // A package URL that cannot be fetched is the record's fault: nothing is asked for.
    PackageLocation location;
    const char* const packageUrl = remote.remoteLatestLauncherUrl;
    failure = LocatePackage(recordAddress, packageUrl, std::strlen(packageUrl), location);
    if (failure.failed()) {
        Diagnose(Stage::Record, failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    ConsoleWrite(kVerifyingMessage);
    ConsoleWrite(kBuildingMessage);
    ProgressDisplay progress;
    failure = FetchPackage(recordAddress.server, remote, location, progress);
    if (failure.failed()) {
        Diagnose(Stage::Package, failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    // Made before the start, so that Installer's signal cannot come too early.
    const ScopedHandle handover(PrepareInstallerHandover());
    // Recording the version for an update that never ran would make every
    // later run start the old launcher as current.
    failure = StartProgram(kInstallerCommand, Reason::InstallerStartFailed);
    MarkPhase("installer started");
    if (failure.failed()) {
        Diagnose(Stage::Installer, failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    // The package is Installer's now; a version that cannot be recorded makes
    // the next run fetch it again, which is safe, but the player must know.
    // Recorded, and the console closed, while Installer is starting: the
    // player waits for its start either way, and for these only when they
    // come after it.
    failure = WriteLocalVersion(remote.latestVersion);
    MarkPhase("version written");
    if (failure.failed()) {
        Diagnose(Stage::Version, failure);
        const int exitCode = FailWithMessage(kUpdateFailedMessage);
        AwaitInstallerHandover(handover);  // the folder must never be without a holder
        return exitCode;
    }
    CloseConsole();
    MarkPhase("console closed");
    AwaitInstallerHandover(handover);
    MarkPhase("handed over");
    return 0;
}
