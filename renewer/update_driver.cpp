#include "update_driver.h"

#include "console.h"
#include "diagnosis.h"
#include "file_bytes.h"
#include "folder_lock.h"
#include "game_paths.h"
#include "installer_handover.h"
#include "launcher_probe.h"
#include "messages.h"
#include "package_download.h"
#include "package_transport.h"
#include "package_url.h"
#include "progress_display.h"
#include "release_signature.h"
#include "update_files.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

void Diagnose(const char* stage, const Failure& failure)
{
    WriteDiagnosis("renewer", stage, failure);
}

// WinExec gives a value above 31 when it started the program.
UINT StartProgram(const char* commandLine)
{
    return WinExec(commandLine, SW_SHOW);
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

int ReportConfigurationFailure(const Failure& failure, const char* stage = "config")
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
    // Held until exit: one Renewer at a time works in the game folder, and
    // none while Installer replaces the launcher. A copy that finds the
    // folder busy shows nothing: the copy at work, or the package, is on
    // screen already.
    ScopedHandle folderLock;
    const Failure busy = LockFolderForRenewer(folderLock);
    if (busy.failed()) {
        Diagnose("lock", busy);
        return 1;
    }

    VersionInfo remote;
    ClearVersionInfo(remote);

    if (IsLauncherRunning()) {
        Diagnose("launcher", Fail(Reason::LauncherRunning));
        OpenConsole();
        return FailWithMessage(kLauncherBusyMessage);
    }

    const std::string localVersion = ReadLocalVersion();
    const ServerAddress server = ReadServerAddress();
    if (!IsUsableAddress(server))
        return ReportConfigurationFailure(Fail(Reason::ConfigUnusable));
    Failure failure = FetchVersionInfo(server, remote);
    if (failure.failed())
        return ReportConfigurationFailure(failure);
    // Before anything is decided on it, the current path included.
    failure = VerifyReleaseRecord(remote);
    if (failure.failed())
        return ReportConfigurationFailure(failure, "signature");

    if (localVersion == remote.latestVersion && LauncherFilePresent()) {
        StartProgram(kLauncherCommand);  // a launcher that fails to start is the launcher's matter
        return 0;
    }

    OpenConsole();
    if (remote.latestVersion[0] == '\0' && remote.remoteLatestLauncherUrl[0] == '\0') {
        Diagnose("record", Fail(Reason::NothingToFetch));
        return FailWithMessage(kUpdateFailedMessage);
    }

    // A package URL that cannot be fetched is the record's fault: nothing is asked for.
    PackageLocation location;
    failure = ReadPackageLocation(remote.remoteLatestLauncherUrl, std::strlen(remote.remoteLatestLauncherUrl),
                                  location);
    if (failure.failed()) {
        Diagnose("record", failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    ConsoleWrite(kVerifyingMessage);
    ConsoleWrite(kBuildingMessage);
    ProgressDisplay progress;
    failure = FetchPackage(server, remote, location, progress);
    if (failure.failed()) {
        Diagnose("package", failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    // Made before the start, so that Installer's signal cannot come too early.
    const ScopedHandle handover(PrepareInstallerHandover());
    // Recording the version for an update that never ran would make every
    // later run start the old launcher as current.
    const UINT started = StartProgram(kInstallerCommand);
    if (started <= 31) {
        Diagnose("installer", Fail(Reason::InstallerStartFailed, started));
        return FailWithMessage(kUpdateFailedMessage);
    }
    AwaitInstallerHandover(handover);  // the folder must never be without a holder

    // The package is Installer's now; a version that cannot be recorded makes
    // the next run fetch it again, which is safe, but the player must know.
    failure = WriteLocalVersion(remote.latestVersion);
    if (failure.failed()) {
        Diagnose("version", failure);
        return FailWithMessage(kUpdateFailedMessage);
    }
    CloseConsole();
    return 0;
}
