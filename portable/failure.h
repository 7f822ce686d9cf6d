#pragma once
#include <cstdint>
#include <string>

// Why something failed. Every failure travels up as one of these to the
// place that reports it; the player still sees only the few console
// messages, but a publisher reading the debug output (DebugView on Windows,
// WINEDEBUG=+debugstr under Wine) learns the cause and its numbers.
enum class Reason {
    None,
    // The run's own preconditions.
    LauncherRunning,
    ConfigUnusable,           // empty host or port 0
    RecordUrlMalformed,       // config.dat's first line begins with a scheme but is no usable http(s) URL
    NothingToFetch,           // the record names neither a version nor a package
    // The record.
    RecordValueTooLong,       // a = the value's length, b = the most its field holds
    PackageKeyMalformed,      // the size or SHA-256 key holds no usable value
    // Reaching the server.
    WinsockUnavailable,       // a = Winsock error
    HostNotFound,             // a = Winsock error
    SocketFailed,             // a = Winsock error
    ConnectFailed,            // a = Winsock error (10061: refused)
    ConnectTimedOut,          // a = milliseconds waited
    SendFailed,               // a = Winsock error
    // The reply.
    ClosedBeforeHead,
    HeadTooLarge,             // a = bytes received without the head's end
    MalformedHead,
    StatusRefused,            // a = HTTP status
    ServerBusy,               // a = HTTP status (502, 503, 504, 429), b = Retry-After in ms or kNoRetryAfter
    TransferCodingRefused,
    ContentCodingRefused,
    LengthOverCap,            // a = announced or named length, b = cap
    LengthDisagrees,          // a = Content-Length, b = the size the record names
    BodyOverCap,              // a = cap
    BodyPastNamedSize,        // a = the size the record names
    ReceiveTimedOut,          // a = milliseconds without data
    HeadTooSlow,              // a = milliseconds the reply's head was given from the request on
    RecordTooSlow,            // a = milliseconds the record's body was given from its head on
    ReceiveFailed,            // a = Winsock error
    ConnectionReset,
    ClosedShort,              // a = bytes received, b = bytes expected
    OutOfMemory,
    // Storing and checking the package.
    ScratchFileFailed,        // a = Win32 error
    ScratchWriteFailed,       // a = Win32 error
    PackageRenameFailed,      // a = Win32 error
    PackageEmpty,
    PackageNotExecutable,     // the body does not begin with "MZ"
    PackageSizeMismatch,      // a = bytes received, b = the size the record names
    PackageHashMismatch,
    HashUnavailable,          // a = Win32 error or NTSTATUS
    // After the download.
    InstallerStartFailed,     // a = Win32 error of the start
    VersionWriteFailed,
    // Installer.
    PackageMissing,           // a = Win32 error of the open
    PackageStartFailed,       // a = Win32 error of the start
    PackageBlocked,           // a = Win32 error: security software blocked or removed the package
    // Slow and interrupted transfers.
    SpeedTooLow,              // a = bytes in the last window, b = the window in milliseconds
    RangeRefused,             // a = HTTP status of the answer to a range request
    // Signed releases: Renewer.exe carries public keys.
    PublicKeyUnusable,        // a = the PEM block that is not a P-256 public key (0: none at all), b = NTSTATUS
    CryptoFailed,             // a = NTSTATUS of the CNG call
    SignedKeyMissing,         // a = which key, a SignedKey value
    SignatureMissing,
    SignatureMalformed,
    ExpiryMalformed,
    SequenceMalformed,        // remoteLatestLauncherSequence is not 1 to 2^63 - 1 in its one form
    SignatureInvalid,         // a = how many keys were tried
    RecordExpired,            // a = the expiry, b = the clock, both as YYYYMMDDhhmmss
    RecordRolledBack,         // a = the record's sequence, b = the kept one
    RecordSequenceMissing,    // a = the kept sequence
    KeptSequenceUnusable,     // releaseSequence.txt holds no sequence; the run goes on as if it were absent
    SequenceKeepFailed,       // a = Win32 error; the run goes on
    // One update at a time per game folder.
    RenewerRunning,           // another Renewer holds the folder
    InstallerRunning,         // an Installer holds the folder
    // The record, continued.
    VersionControlByte,       // a = the byte, b = its offset in latestVersion
    // Packages at absolute URLs, fetched through WinHTTP.
    UrlMalformed,             // remoteLatestLauncherUrl begins with a scheme but is no usable URL
    UrlSchemeUnsupported,     // its scheme is neither http nor https
    WinHttpUnavailable,       // a = Win32 error: winhttp.dll or a function of it is missing
    WinHttpConnectFailed,     // a = WinHTTP error: no connection (name, refusal, reset before the reply)
    WinHttpReceiveFailed,     // a = WinHTTP error: the connection failed after the request went out
    WinHttpFailed,            // a = WinHTTP error of any other kind
    CertificateRejected,      // a = WinHTTP error, b = WinHTTP's certificate failure flags (0: none given)
    TooManyRedirects,         // a = redirects followed
    RedirectToHttp,           // an https URL redirected to http
    RedirectUnusable,         // a redirect without a Location that names an http(s) URL
};

// ServerBusy's b when the reply named no Retry-After.
constexpr uint64_t kNoRetryAfter = UINT64_MAX;

// The keys a signed record must hold, as SignedKeyMissing names them.
enum class SignedKey { LatestVersion = 1, LauncherUrl, LauncherSize, LauncherSha256 };

struct Failure {
    Reason reason = Reason::None;
    uint64_t a = 0;
    uint64_t b = 0;

    bool failed() const { return reason != Reason::None; }
};

inline Failure Fail(Reason reason, uint64_t a = 0, uint64_t b = 0)
{
    Failure failure;
    failure.reason = reason;
    failure.a = a;
    failure.b = b;
    return failure;
}

constexpr Failure kSuccess = {};

// A short stable name for the reason, such as "http-status"; tests match it.
const char* ReasonName(Reason reason);

// One line of plain English, ASCII only, no line end: the reason's name,
// a colon and what happened, with its numbers.
std::string DescribeFailure(const Failure& failure);
