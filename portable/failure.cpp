/*
 * Turns a Failure into text: a hyphenated name for its Reason, and an English clause that fills in
 * the Failure's two numbers, a and b. What a and b mean differs by Reason: a Winsock error, a byte
 * count, a status or a packed time. DescribeFailure joins the two as "name: clause", such as
 * "http-status: the server answered status 404". The helpers above Explain only format numbers,
 * times and key names for it. Each switch has a case per Reason and no default, so a Reason added
 * to the enum needs a case in both or it shows as "unknown".
 */
#include "failure.h"

namespace {

// Plain decimal, used for counts, statuses, error codes and times in ms.
std::string Number(uint64_t value)
{
    return std::to_string(value);
}

// Uppercase hex with no leading zeros, built from the low digit up. The do loop makes zero "0x0"
// rather than "0x", and 255 gives "0xFF".
std::string Hex(uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// Names the record key in a SignedKeyMissing failure's a. The cast lets any number in; one that
// matches no SignedKey falls past the switch to "a key", so the sentence still reads.
const char* SignedKeyName(uint64_t key)
{
    switch (static_cast<SignedKey>(key)) {
    case SignedKey::LatestVersion: return "latestVersion";
    case SignedKey::LauncherUrl: return "remoteLatestLauncherUrl";
    case SignedKey::LauncherSize: return "remoteLatestLauncherSize";
    case SignedKey::LauncherSha256: return "remoteLatestLauncherSha256";
    }
    return "a key";
}

// A time packed as YYYYMMDDhhmmss, written as the record writes times.
std::string UtcText(uint64_t packed)
{
    // Expects exactly 14 digits, so 20261214102203 becomes "2026-12-14T10:22:03Z". Any other
    // length, such as a zero or a year below 1000, comes back as plain decimal rather than being
    // split in the wrong places.
    std::string digits = std::to_string(packed);
    if (digits.size() != 14)
        return digits;
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + "T" + digits.substr(8, 2) +
           ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2) + "Z";
}

// WinHTTP's own errors are small decimal numbers; the TLS errors it passes on
// under Wine are HRESULTs, which are looked up in hexadecimal.
std::string WinHttpError(uint64_t value)
{
    // Values from 0x80000000 up have the HRESULT top bit set and print as hex; 0x80000000 itself
    // gives "WinHTTP error 0x80000000". Anything lower, say 5, gives "WinHTTP error 5".
    return "WinHTTP error " + (value >= 0x80000000u ? Hex(value) : Number(value));
}

// One English clause per Reason, built from f.a and f.b as that Reason fills them. A Reason whose
// clause uses neither ignores both.
std::string Explain(const Failure& f)
{
    switch (f.reason) {
    case Reason::None: return "no failure";
    case Reason::LauncherRunning: return "Portico.exe is running";
    case Reason::ConfigUnusable: return "config.dat names no usable host and port";
    case Reason::RecordUrlMalformed:
        // Here a is the length limit, not the line's own length.
        return "config.dat's first line begins like a URL but is no usable http(s) URL of at most " +
               Number(f.a) + " characters";
    case Reason::NothingToFetch: return "the record names neither latestVersion nor remoteLatestLauncherUrl";
    case Reason::RecordValueTooLong:
        // a is the value's length and b the limit: a=300 and b=255 read "a value of 300 characters
        // where at most 255 fit".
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
    case Reason::ServerBusy:
        // b is the Retry-After pause in ms, or kNoRetryAfter when the reply named none. Both
        // branches of the ternary are std::string, so either one joins the text before it.
        return "the server is busy (status " + Number(f.a) + ")" +
               (f.b == kNoRetryAfter ? std::string(" and names no Retry-After")
                                     : " and asks for a pause of " + Number(f.b) + " ms");
    case Reason::TransferCodingRefused: return "the reply has a Transfer-Encoding";
    case Reason::ContentCodingRefused: return "the reply has a Content-Encoding other than identity";
    case Reason::LengthOverCap: return "a body of " + Number(f.a) + " bytes is over the cap of " + Number(f.b);
    case Reason::LengthDisagrees:
        // a comes from the reply's header and b from the record.
        return "Content-Length " + Number(f.a) + " but the record names " + Number(f.b) + " bytes";
    case Reason::BodyOverCap: return "the body went past the cap of " + Number(f.a) + " bytes";
    case Reason::BodyPastNamedSize: return "the body went past the " + Number(f.a) + " bytes the record names";
    case Reason::ReceiveTimedOut: return "no data for " + Number(f.a) + " ms";
    case Reason::HeadTooSlow:
        return "the reply's head had not arrived whole " + Number(f.a) + " ms after the request";
    case Reason::RecordTooSlow: return "the record had not arrived whole " + Number(f.a) + " ms after its head";
    case Reason::ReceiveFailed: return "a receive failed (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectionReset: return "the connection was reset";
    case Reason::ClosedShort:
        // a counts the body bytes received and b those expected, as in "after 700 of 1000 body
        // bytes".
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
    case Reason::InstallerStartFailed: return "Installer.exe did not start (error " + Number(f.a) + ")";
    case Reason::VersionWriteFailed: return "launcherVersion.txt could not be written";
    case Reason::PackageMissing: return "the package could not be opened (error " + Number(f.a) + ")";
    case Reason::PackageStartFailed: return "the package could not be started (error " + Number(f.a) + ")";
    case Reason::PackageBlocked:
        return "the package was blocked or removed, most likely by security software (error " + Number(f.a) + ")";
    case Reason::SpeedTooLow:
        // a is a byte count and b the window in ms.
        return "only " + Number(f.a) + " bytes arrived in the last " + Number(f.b) + " ms";
    case Reason::RangeRefused:
        return "the server answered the range request with status " + Number(f.a) + " and no fitting Content-Range";
    case Reason::PublicKeyUnusable:
        // a == 0 marks a resource with no PEM block at all. A nonzero a numbers the unusable
        // block, and b, when nonzero, is CNG's status, appended in hex.
        if (f.a == 0)
            return "the RENEWER_PUBLIC_KEY resource holds no PEM public key";
        return "PEM block " + Number(f.a) + " of the RENEWER_PUBLIC_KEY resource is not a usable P-256 public key" +
               (f.b != 0 ? " (CNG refused it: " + Hex(f.b) + ")" : "");
    case Reason::CryptoFailed: return "a CNG call failed with " + Hex(f.a);
    case Reason::SignedKeyMissing:
        return std::string("the record has no usable ") + SignedKeyName(f.a) + ", which a signed release must name";
    case Reason::SignatureMissing: return "the record has no remoteLatestLauncherSignature";
    case Reason::SignatureMalformed:
        return "remoteLatestLauncherSignature is not base64 of a DER-encoded ECDSA signature";
    case Reason::ExpiryMalformed: return "remoteLatestLauncherExpires is not a time written YYYY-MM-DDTHH:MM:SSZ";
    case Reason::SequenceMalformed:
        return "remoteLatestLauncherSequence is not a number from 1 to 9223372036854775807 written without sign or "
               "leading zeros";
    case Reason::SignatureInvalid:
        // a is the number of keys tried. Exactly one gives the singular; 3 gives "any of the 3
        // public keys".
        return "the signature does not verify under " +
               (f.a == 1 ? std::string("the public key") : "any of the " + Number(f.a) + " public keys");
    case Reason::RecordExpired:
        // Both times are packed as YYYYMMDDhhmmss and go through UtcText.
        return "the record expired at " + UtcText(f.a) + "; the clock reads " + UtcText(f.b) + " UTC";
    case Reason::RecordRolledBack:
        // a is the record's sequence and b the highest one kept for this game.
        return "the record's sequence " + Number(f.a) + " is below " + Number(f.b) +
               ", the highest this game has accepted: an older release replayed";
    case Reason::RecordSequenceMissing:
        return "the record has no remoteLatestLauncherSequence, but this game has accepted sequence " + Number(f.a);
    case Reason::KeptSequenceUnusable:
        return "releaseSequence.txt holds no sequence; it counts as absent and the record's sequence is kept anew";
    case Reason::SequenceKeepFailed:
        return "releaseSequence.txt could not be written (error " + Number(f.a) + "); the run goes on";
    case Reason::RenewerRunning: return "another Renewer is at work in this game folder";
    case Reason::InstallerRunning: return "Installer is installing a package in this game folder";
    case Reason::VersionControlByte:
        // a is the byte's value and b its offset, both in decimal.
        return "latestVersion holds the control byte " + Number(f.a) + " at offset " + Number(f.b);
    case Reason::UrlMalformed: return "remoteLatestLauncherUrl begins with a scheme but is no well-formed http(s) URL";
    case Reason::UrlSchemeUnsupported: return "remoteLatestLauncherUrl names a scheme other than http and https";
    case Reason::WinHttpUnavailable: return "WinHTTP could not be loaded (error " + Number(f.a) + ")";
    case Reason::WinHttpConnectFailed: return "no connection to the server (" + WinHttpError(f.a) + ")";
    case Reason::WinHttpReceiveFailed: return "the connection failed during the reply (" + WinHttpError(f.a) + ")";
    case Reason::WinHttpFailed: return "WinHTTP failed (" + WinHttpError(f.a) + ")";
    case Reason::CertificateRejected:
        // b holds flags, shown in hex beside the error.
        return "the server's certificate or TLS handshake was refused (" + WinHttpError(f.a) + ", flags " +
               Hex(f.b) + ")";
    case Reason::TooManyRedirects: return "still redirected after " + Number(f.a) + " redirects";
    case Reason::RedirectToHttp: return "an https URL redirected to plain http";
    case Reason::RedirectUnusable: return "a redirect whose Location is no usable http(s) URL";
    }
    // Every case above returns, so only a value outside the enum reaches this line.
    return "unknown";
}

}  // namespace

// The hyphenated name of each Reason, as the run log's outcome line writes it. Most follow the
// enumerator's words, but some are shorter: StatusRefused is "http-status", TransferCodingRefused
// "transfer-coding" and ContentCodingRefused "content-coding". A name therefore cannot be derived
// from its enumerator, and each needs its own case.
const char* ReasonName(Reason reason)
{
    switch (reason) {
    case Reason::None: return "none";
    case Reason::LauncherRunning: return "launcher-running";
    case Reason::ConfigUnusable: return "config-unusable";
    case Reason::RecordUrlMalformed: return "record-url-malformed";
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
    case Reason::ServerBusy: return "server-busy";
    case Reason::TransferCodingRefused: return "transfer-coding";
    case Reason::ContentCodingRefused: return "content-coding";
    case Reason::LengthOverCap: return "length-over-cap";
    case Reason::LengthDisagrees: return "length-disagrees";
    case Reason::BodyOverCap: return "body-over-cap";
    case Reason::BodyPastNamedSize: return "body-past-named-size";
    case Reason::ReceiveTimedOut: return "receive-timed-out";
    case Reason::HeadTooSlow: return "head-too-slow";
    case Reason::RecordTooSlow: return "record-too-slow";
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
    case Reason::PackageBlocked: return "package-blocked";
    case Reason::SpeedTooLow: return "speed-too-low";
    case Reason::RangeRefused: return "range-refused";
    case Reason::PublicKeyUnusable: return "public-key-unusable";
    case Reason::CryptoFailed: return "crypto-failed";
    case Reason::SignedKeyMissing: return "signed-key-missing";
    case Reason::SignatureMissing: return "signature-missing";
    case Reason::SignatureMalformed: return "signature-malformed";
    case Reason::ExpiryMalformed: return "expiry-malformed";
    case Reason::SequenceMalformed: return "sequence-malformed";
    case Reason::SignatureInvalid: return "signature-invalid";
    case Reason::RecordExpired: return "record-expired";
    case Reason::RecordRolledBack: return "record-rolled-back";
    case Reason::RecordSequenceMissing: return "record-sequence-missing";
    case Reason::KeptSequenceUnusable: return "kept-sequence-unusable";
    case Reason::SequenceKeepFailed: return "sequence-keep-failed";
    case Reason::RenewerRunning: return "renewer-running";
    case Reason::InstallerRunning: return "installer-running";
    case Reason::VersionControlByte: return "version-control-byte";
    case Reason::UrlMalformed: return "url-malformed";
    case Reason::UrlSchemeUnsupported: return "url-scheme-unsupported";
    case Reason::WinHttpUnavailable: return "winhttp-unavailable";
    case Reason::WinHttpConnectFailed: return "winhttp-connect-failed";
    case Reason::WinHttpReceiveFailed: return "winhttp-receive-failed";
    case Reason::WinHttpFailed: return "winhttp-failed";
    case Reason::CertificateRejected: return "certificate-rejected";
    case Reason::TooManyRedirects: return "too-many-redirects";
    case Reason::RedirectToHttp: return "redirect-to-http";
    case Reason::RedirectUnusable: return "redirect-unusable";
    }
    // A value outside the enum, for instance one cast from a number, is named "unknown".
    return "unknown";
}

std::string DescribeFailure(const Failure& failure)
{
    // The name comes first, then ": " and the clause, so Reason::ConnectionReset gives
    // "connection-reset: the connection was reset".
    return std::string(ReasonName(failure.reason)) + ": " + Explain(failure);
}
