#include "update_driver.h"

#include "console.h"
#include "diagnosis.h"
#include "folder_lock.h"
#include "game_paths.h"
#include "installer_handover.h"
#include "last_error.h"
#include "launcher_probe.h"
#include "console/messages.h"
#include "package/installer_arguments.h"
#include "download/package_download.h"
#include "download/package_transport.h"
#include "record/package_url.h"
#include "diagnosis/url_for_diagnosis.h"
#include "phase_mark.h"
#include "download/progress_display.h"
#include "record/record_address.h"
#include "record/record_fetch.h"
#include "record/release_expiry.h"
#include "record/rollout.h"
#include "record/signed_release_accept.h"
#include "rollout_group.h"
#include "small_file.h"
#include "update_files.h"
#include "version_file.h"
#include "win32_holders.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The failure that ends the run: its diagnosis line, and the outcome the run
// log's last line names.
void Diagnose(const Failure& failure)
{
    WriteDiagnosis(failure);
    NoteRunOutcome(ReasonName(failure.reason));
}

// Starts a program and lets it run on its own; a start that fails is
// `failed`, with the Win32 error as its a. Not WinExec: once WinHTTP has
// loaded user32, WinExec waits for the started program to go input-idle,
// which a launcher busy with its own start-up, or a windowless one, takes
// long to do or never does (about 30 s under Wine): the player would see
// Renewer linger.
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

// A launcher that fails to start is the launcher's matter: the run ends as
// it would have, and only the run log tells support of it.
void StartLauncher()
{
    const Failure started = StartProgram(kLauncherCommand, Reason::LauncherStartFailed);
    if (started.failed())
        WriteRunLogNote("launcher not started: " + DescribeFailure(started));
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

int ReportConfigurationFailure(const Failure& failure)
{
    Diagnose(failure);
    OpenConsole();
    return FailWithMessage(kConfigurationFailedMessage);
}

// config.dat, the record it names, the record's signature and where a
// rollout's fallback is: checked before anything is decided on the record,
// the current path included, and at each record URL in turn until one
// passes. `recordAddress` is where the accepted record came from.
Failure FetchAcceptedRecord(RecordAddress& recordAddress, VersionInfo& remote)
{
    RecordAddress configured;
    Failure failure = ReadRecordAddress(configured);
    if (!failure.failed())
        failure = FetchVersionInfo(
            configured, [](const RecordAddress&, const VersionInfo& info) { return AcceptSignedRelease(info); },
            remote, recordAddress);
    // config.dat's first URL is noted as it is read; one of the others may
    // have served the record.
    if (!failure.failed() && !configured.furtherUrls.empty())
        WriteRunLogNote("record served by " + UrlForDiagnosis(FormatUrl(recordAddress.url)));
    if (!failure.failed())
        failure = CheckFallbackLocation(recordAddress, remote);
    if (!failure.failed())
        WriteRunLogNote("record names " + std::string(remote.latestVersion[0] != '\0' ? remote.latestVersion
                                                                                     : "no latestVersion"));
    return failure;
}

// The release this player is to have. The group is read, or drawn and kept,
// only when it decides: a run without a rollout writes nothing more.
ReleaseChoice ChooseReleaseForPlayer(const std::string& localVersion, const VersionInfo& remote)
{
    const PlayerGroup player = GroupDecides(localVersion, remote) ? KeptRolloutGroup() : PlayerGroup{false, 0};
    return ChooseRelease(localVersion, remote, player);
}

// How deciding ended: an update is due, or the run is over with this exit code.
struct Decision {
    bool updateDue;
    int exitCode;
};

// The launcher, the record, and whether the launcher is current: a current
// one is started and the run ends there. `localVersion` is the version
// installed now. When a rollout gives this player the fallback release,
// `remote` is left offering it in the latest's places.
Decision DecideOnUpdate(const std::string& localVersion, RecordAddress& recordAddress, VersionInfo& remote)
{
    if (IsLauncherRunning()) {
        Diagnose(Fail(Reason::LauncherRunning));
        OpenConsole();
        return {false, FailWithMessage(kLauncherBusyMessage)};
    }
    const Failure failure = FetchAcceptedRecord(recordAddress, remote);
    if (failure.failed()) {
        // A genuine record past its expiry hides newer releases, but must
        // not keep the player from the launcher they have.
        if (DecideRecordUse(failure, LauncherFilePresent()) == RecordUse::StartLauncherOnly) {
            Diagnose(failure);
            StartLauncher();
            return {false, 0};
        }
        return {false, ReportConfigurationFailure(failure)};
    }
    const ReleaseChoice choice = ChooseReleaseForPlayer(localVersion, remote);
    if (choice.current && LauncherFilePresent()) {
        StartLauncher();
        NoteRunOutcome("current");
        return {false, 0};
    }
    if (choice.fallback) {
        // Support reads why this player got another version than the record's latest.
        WriteRunLogNote("rollout gives this player the fallback " + std::string(remote.rollout.fallback.version));
        remote = FallbackAsOffered(remote);
    }
    return {true, 0};
}

// Where the record's package is: at its URL, then at each mirror the record
// names, in key order. A package URL or mirror that cannot be fetched is the
// record's fault: nothing is asked for.
Failure LocateRecordsPackage(const RecordAddress& recordAddress, const VersionInfo& remote,
                             std::vector<PackageSource>& sources)
{
    if (remote.latestVersion[0] == '\0' && remote.remoteLatestLauncherUrl[0] == '\0')
        return Fail(Reason::NothingToFetch);
    sources.clear();
    std::vector<const char*> values = {remote.remoteLatestLauncherUrl};
    for (const char* mirror : remote.mirrors) {
        if (mirror[0] != '\0')
            values.push_back(mirror);
    }
    for (const char* value : values) {
        PackageSource source = {value, {}};
        const Failure failure = LocatePackage(recordAddress, value, std::strlen(value), source.location);
        if (failure.failed())
            return failure;
        sources.push_back(source);
    }
    return kSuccess;
}

// Where the package is fetched from, for the run log: its places in the
// order they are tried, never a query or user info.
std::string PackagePlaces(const ServerAddress& server, const std::vector<PackageSource>& sources)
{
    std::string text;
    for (const PackageSource& source : sources)
        text += (text.empty() ? "" : ", then ") + PackagePlaceName(server, source);
    return text;
}

// Fetches the package from where the record says, checks it and gives it the
// package's name; the progress line follows the scratch file. `storedSize`
// is the size of the package it checked.
Failure FetchPackage(const ServerAddress& server, const VersionInfo& remote, const std::vector<PackageSource>& sources,
                     uint64_t& storedSize)
{
    ConsoleWrite(kVerifyingMessage);
    ConsoleWrite(kBuildingMessage);
    ProgressDisplay progress;
    std::vector<PackagePlace> places;
    Failure failure = OpenPackagePlaces(server, remote, sources, places);
    if (!failure.failed())
        failure = DownloadPackage(
            remote.package, places,
            [&progress](uint64_t received, uint64_t total) { progress.show(received, total); },
            [&progress]() { progress.finish(); }, storedSize);
    if (failure.failed())
        progress.interrupt();
    return failure;
}

// Installer's command line: the version to put back should the package not
// run, and what the package was checked to be, for Installer to check again
// under a handle that keeps it from changing.
std::string InstallerCommandLine(const VersionInfo& remote, const std::string& localVersion, uint64_t storedSize)
{
    InstallerArguments arguments;
    arguments.previousVersionGiven = true;
    arguments.previousVersion = localVersion;
    // The size the record names, when it names one: the package has just
    // been checked to have it.
    arguments.sizeGiven = true;
    arguments.size = storedSize;
    arguments.sha256Given = remote.package.sha256Named;
    if (arguments.sha256Given)
        std::memcpy(arguments.sha256, remote.package.sha256, kSha256Size);
    return kInstallerCommand + FormatInstallerArguments(arguments);
}

// Starts Installer with the package in place, records the new version and
// waits until Installer holds the game folder.
int HandOverToInstaller(const VersionInfo& remote, const std::string& localVersion, uint64_t storedSize)
{
    // Made before the start, so that Installer's signal cannot come too early.
    const ScopedHandle handover(PrepareInstallerHandover());
    // Recording the version for an update that never ran would make every
    // later run start the old launcher as current.
    const std::string installerCommand = InstallerCommandLine(remote, localVersion, storedSize);
    Failure failure = StartProgram(installerCommand.c_str(), Reason::InstallerStartFailed);
    MarkPhase("installer started");
    if (failure.failed()) {
        Diagnose(failure);
        return FailWithMessage(kUpdateFailedMessage);
    }

    // The package is Installer's now; a version that cannot be recorded makes
    // the next run fetch it again, which is safe, but the player must know.
    // Recorded, and the console closed, while Installer is starting: the
    // player waits for its start either way, and for these only when they
    // come after it. Installer puts the previous version back when the
    // package does not run, and it does so only once this Renewer has exited
    // (it waits for Renewer's mutex of the folder, held until then), so this
    // write can never come after that one and undo it. Recorded before the
    // start instead, a Renewer killed in between would leave the new version
    // recorded with nothing to install it.
    failure = WriteLocalVersion(remote.latestVersion);
    MarkPhase("version written");
    if (failure.failed()) {
        Diagnose(failure);
        const int exitCode = FailWithMessage(kUpdateFailedMessage);
        EndRunLog(exitCode);
        AwaitInstallerHandover(handover);  // the folder must never be without a holder
        return exitCode;
    }
    // Ended before the console closes, which takes Wine long: Installer's
    // lines follow.
    NoteRunOutcome("updated");
    EndRunLog(0);
    CloseConsole();
    MarkPhase("console closed");
    AwaitInstallerHandover(handover);
    MarkPhase("handed over");
    return 0;
}

// The update itself, on the console: the package fetched and checked, then
// Installer's turn.
int UpdateAndHandOver(const RecordAddress& recordAddress, const VersionInfo& remote, const std::string& localVersion)
{
    OpenConsole();
    std::vector<PackageSource> sources;
    uint64_t storedSize = 0;
    Failure failure = LocateRecordsPackage(recordAddress, remote, sources);
    if (!failure.failed()) {
        WriteRunLogNote("package from " + PackagePlaces(recordAddress.server, sources));
        failure = FetchPackage(recordAddress.server, remote, sources, storedSize);
    }
    if (failure.failed()) {
        Diagnose(failure);
        return FailWithMessage(kUpdateFailedMessage);
    }
    return HandOverToInstaller(remote, localVersion, storedSize);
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
        WriteStandingAside(busy, 1);
        return 1;
    }
    // Read first, for the run log's first line: what support reads a run by.
    const std::string localVersion = ReadVersionFile();
    BeginRunLog(folderLock.valid(), localVersion);

    RecordAddress recordAddress;
    VersionInfo remote;
    ClearVersionInfo(remote);
    const Decision decision = DecideOnUpdate(localVersion, recordAddress, remote);
    const int exitCode =
        decision.updateDue ? UpdateAndHandOver(recordAddress, remote, localVersion) : decision.exitCode;
    EndRunLog(exitCode);
    return exitCode;
}
