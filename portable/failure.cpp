#include "failure.h"

namespace {

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

std::string Explain(const Failure& f)
{
    switch (f.reason) {
    case Reason::None: return "no failure";
    case Reason::LauncherRunning: return "Portico.exe is running";
    case Reason::ConfigUnusable: return "config.dat names no usable host and port";
    case Reason::NothingToFetch: return "the record names neither latestVersion nor remoteLatestLauncherUrl";
    case Reason::RecordValueTooLong:
        return "a value of " + Number(f.a) + " characters where at most " + Number(f.b) + " fit";
    case Reason::PackageKeyMalformed: return "remoteLatestLauncherSize or remoteLatestLauncherSha256 is unusable";
    case Reason::WinsockUnavailable: return "WSAStartup failed with " + Number(f.a);
    case Reason::HostNotFound: return "the host name did not resolve (Winsock error " + Number(f.a) + ")";
    case Reason::SocketFailed: return "no socket (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectFailed: return "the connection failed (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectTimedOut: return "no connection within " + Number(f.a) + " ms";
    case Reason::SendFailed: return "the request could not be sent (Winsock error " + Number(f.a) + ")";
    case Reason::ClosedBeforeHead: return "the server closed the connection before the reply's head ended";
    case Reason::HeadTooLarge: return "no end of the reply's head in " + Number(f.a) + " bytes";
    case Reason::MalformedHead: return "the reply's head is not a well-formed HTTP/1.x head";
    case Reason::StatusRefused: return "the server answered status " + Number(f.a);
    case Reason::TransferCodingRefused: return "the reply has a Transfer-Encoding";
    case Reason::ContentCodingRefused: return "the reply has a Content-Encoding other than identity";
    case Reason::LengthOverCap: return "a body of " + Number(f.a) + " bytes is over the cap of " + Number(f.b);
    case Reason::LengthDisagrees:
        return "Content-Length " + Number(f.a) + " but the record names " + Number(f.b) + " bytes";
    case Reason::BodyOverCap: return "the body went past the cap of " + Number(f.a) + " bytes";
    case Reason::BodyPastNamedSize: return "the body went past the " + Number(f.a) + " bytes the record names";
    case Reason::ReceiveTimedOut: return "no data for " + Number(f.a) + " ms";
    case Reason::ReceiveFailed: return "a receive failed (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectionReset: return "the connection was reset";
    case Reason::ClosedShort:
        return "the connection closed after " + Number(f.a) + " of " + Number(f.b) + " body bytes";
    case Reason::OutOfMemory: return "out of memory";
    case Reason::ScratchFileFailed: return "the scratch file could not be created (error " + Number(f.a) + ")";
    case Reason::ScratchWriteFailed: return "the scratch file could not be written (error " + Number(f.a) + ")";
    case Reason::PackageRenameFailed:
        return "the checked download could not take the package's name (error " + Number(f.a) + ")";
    case Reason::PackageEmpty: return "the package is empty";
    case Reason::PackageNotExecutable: return "the package does not begin with MZ";
    case Reason::PackageSizeMismatch:
        return "the package has " + Number(f.a) + " bytes but the record names " + Number(f.b);
    case Reason::PackageHashMismatch: return "the package's SHA-256 differs from the record's";
    case Reason::HashUnavailable: return "the package could not be hashed (error " + Number(f.a) + ")";
    case Reason::InstallerStartFailed: return "Installer.exe did not start (WinExec gave " + Number(f.a) + ")";
    case Reason::VersionWriteFailed: return "launcherVersion.txt could not be written";
    case Reason::PackageMissing: return "the package could not be opened (error " + Number(f.a) + ")";
    case Reason::PackageStartFailed: return "the package could not be started (error " + Number(f.a) + ")";
    case Reason::SpeedTooLow:
        return "only " + Number(f.a) + " bytes arrived in the last " + Number(f.b) + " ms";
    case Reason::RangeRefused:
        return "the server answered the range request with status " + Number(f.a) + " and no fitting Content-Range";
    }
    return "unknown";
}

}  // namespace

const char* ReasonName(Reason reason)
{
    switch (reason) {
    case Reason::None: return "none";
    case Reason::LauncherRunning: return "launcher-running";
    case Reason::ConfigUnusable: return "config-unusable";
    case Reason::NothingToFetch: return "nothing-to-fetch";
    case Reason::RecordValueTooLong: return "record-value-too-long";
    case Reason::PackageKeyMalformed: return "package-key-malformed";
    case Reason::WinsockUnavailable: return "winsock-unavailable";
    case Reason::HostNotFound: return "host-not-found";
    case Reason::SocketFailed: return "socket-failed";
    case Reason::ConnectFailed: return "connect-failed";
    case Reason::ConnectTimedOut: return "connect-timed-out";
    case Reason::SendFailed: return "send-failed";
    case Reason::ClosedBeforeHead: return "closed-before-head";
    case Reason::HeadTooLarge: return "head-too-large";
    case Reason::MalformedHead: return "malformed-head";
    case Reason::StatusRefused: return "http-status";
    case Reason::TransferCodingRefused: return "transfer-coding";
    case Reason::ContentCodingRefused: return "content-coding";
    case Reason::LengthOverCap: return "length-over-cap";
    case Reason::LengthDisagrees: return "length-disagrees";
    case Reason::BodyOverCap: return "body-over-cap";
    case Reason::BodyPastNamedSize: return "body-past-named-size";
    case Reason::ReceiveTimedOut: return "receive-timed-out";
    case Reason::ReceiveFailed: return "receive-failed";
    case Reason::ConnectionReset: return "connection-reset";
    case Reason::ClosedShort: return "closed-short";
    case Reason::OutOfMemory: return "out-of-memory";
    case Reason::ScratchFileFailed: return "scratch-file-failed";
    case Reason::ScratchWriteFailed: return "scratch-write-failed";
    case Reason::PackageRenameFailed: return "package-rename-failed";
    case Reason::PackageEmpty: return "package-empty";
    case Reason::PackageNotExecutable: return "package-not-executable";
    case Reason::PackageSizeMismatch: return "package-size-mismatch";
    case Reason::PackageHashMismatch: return "package-hash-mismatch";
    case Reason::HashUnavailable: return "hash-unavailable";
    case Reason::InstallerStartFailed: return "installer-start-failed";
    case Reason::VersionWriteFailed: return "version-write-failed";
    case Reason::PackageMissing: return "package-missing";
    case Reason::PackageStartFailed: return "package-start-failed";
    case Reason::SpeedTooLow: return "speed-too-low";
    case Reason::RangeRefused: return "range-refused";
    }
    return "unknown";
}

std::string DescribeFailure(const Failure& failure)
{
    return std::string(ReasonName(failure.reason)) + ": " + Explain(failure);
}
