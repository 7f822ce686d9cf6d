#include "update_driver.h"

#include "console.h"
#include "diagnosis.h"
#include "file_sink.h"
#include "game_paths.h"
#include "http_fetch.h"
#include "launcher_probe.h"
#include "messages.h"
#include "package_verify.h"
#include "progress_display.h"
#include "update_files.h"

#include <windows.h>

#include <fstream>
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
    std::ifstream launcher(kLauncherPath, std::ios::in | std::ios::binary);
    return launcher.is_open();
}

int FailWithMessage(const wchar_t* message)
{
    ConsoleWrite(message);
    WaitForKey();
    CloseConsole();
    return 1;
}

int ReportConfigurationFailure(const Failure& failure)
{
    Diagnose("config", failure);
    OpenConsole();
    return FailWithMessage(kConfigurationFailedMessage);
}

// Fetches the package into its scratch file, checks it there and only then
// gives it the package's name: Installer's path never holds a file that
// failed a check, and an earlier package stays as it was on every failure.
Failure DownloadPackage(const ServerAddress& server, const VersionInfo& remote, ProgressDisplay& progress)
{
    const PackageCheck& check = remote.package;
    // A record whose package size or hash cannot be read vouches for nothing.
    if (check.malformed)
        return Fail(Reason::PackageKeyMalformed);
    FileSink sink(kPackageScratchPath,
                  [&progress](uint64_t received, uint64_t total) { progress.show(received, total); });
    const HttpTarget target = {server.host, server.port, remote.remoteLatestLauncherUrl};
    const BodyExpectation expected = {check.sizeNamed, check.size};
    Failure failure = FetchBody(target, kPackageFetchLimits, expected, sink);
    if (!failure.failed())
        failure = sink.finish();
    if (failure.failed()) {
        progress.interrupt();
        return failure;
    }
    progress.finish();
    failure = VerifyPackageFile(sink.path().c_str(), check);
    if (failure.failed())
        return failure;
    return sink.commitTo(kPackagePath);
}

}  // namespace

int RunUpdate()
{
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

    if (localVersion == remote.latestVersion && LauncherFilePresent()) {
        StartProgram(kLauncherCommand);  // a launcher that fails to start is the launcher's matter
        return 0;
    }

    OpenConsole();
    if (remote.latestVersion[0] == '\0' && remote.remoteLatestLauncherUrl[0] == '\0') {
        Diagnose("record", Fail(Reason::NothingToFetch));
        return FailWithMessage(kUpdateFailedMessage);
    }

    ConsoleWrite(kVerifyingMessage);
    ConsoleWrite(kBuildingMessage);
    ProgressDisplay progress;
    failure = DownloadPackage(server, remote, progress);
    if (failure.failed()) {
        Diagnose("package", failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    // Recording the version for an update that never ran would make every
    // later run start the old launcher as current.
    const UINT started = StartProgram(kInstallerCommand);
    if (started <= 31) {
        Diagnose("installer", Fail(Reason::InstallerStartFailed, started));
        return FailWithMessage(kUpdateFailedMessage);
    }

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
