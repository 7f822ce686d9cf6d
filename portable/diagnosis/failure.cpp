#include "diagnosis/failure.h"

#include "package/kept_name.h"

namespace {

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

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
    return "WinHTTP error " + (value >= 0x80000000u ? Hex(value) : Number(value));
}

// The publisher's words for a record value it cannot write.
std::string ValueEmpty(const char* what)
{
    return std::string("the ") + what + " is empty";
}

std::string ValueTooLong(const char* what, const Failure& f)
{
    return std::string("the ") + what + " has " + Number(f.a) + " characters; a record carries " + Number(f.b) +
           " at most";
}

std::string ValueNotPrintable(const char* what)
{
    return std::string("the ") + what +
           " holds a blank, a control character or a character outside ASCII; a record value cannot";
}

std::string Explain(const Failure& f)
{
    switch (f.reason) {
    case Reason::None: return "no failure";
    case Reason::RenewerRunning: return "another Renewer is at work in this game folder";
    case Reason::InstallerRunning: return "Installer is installing a package in this game folder";
    case Reason::LauncherRunning: return "Portico.exe is running";
    case Reason::LauncherStartFailed: return "Portico.exe did not start (error " + Number(f.a) + ")";
    case Reason::ConfigUnusable: return "config.dat names no usable host and port";
    case Reason::RecordUrlMalformed:
        return "config.dat's first line begins like a URL but is no usable http(s) URL of at most " +
               Number(f.a) + " characters";
    case Reason::WinsockUnavailable: return "WSAStartup failed with " + Number(f.a);
    case Reason::HostNotFound: return "the host name did not resolve (Winsock error " + Number(f.a) + ")";
    case Reason::SocketFailed: return "no socket (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectFailed: return "the connection failed (Winsock error " + Number(f.a) + ")";
    case Reason::ConnectTimedOut: return "no connection within " + Number(f.a) + " ms";
    case Reason::SendFailed: return "the request could not be sent (Winsock error " + Number(f.a) + ")";
    case Reason::WinHttpUnavailable: return "WinHTTP could not be loaded (error " + Number(f.a) + ")";
    case Reason::WinHttpConnectFailed: return "no connection to the server (" + WinHttpError(f.a) + ")";
    case Reason::CertificateRejected:
        return "the server's certificate or TLS handshake was refused (" + WinHttpError(f.a) + ", flags " +
               Hex(f.b) + ")";
    case Reason::ClosedBeforeHead: return "the server closed the connection before the reply's head ended";
    case Reason::HeadTooLarge: return "no end of the reply's head in " + Number(f.a) + " bytes";
    case Reason::MalformedHead: return "the reply's head is not a well-formed HTTP/1.x head";
    case Reason::StatusRefused: return "the server answered status " + Number(f.a);
    case Reason::ServerBusy:
        return "the server is busy (status " + Number(f.a) + ")" +
               (f.b == kNoRetryAfter ? std::string(" and names no Retry-After")
                                     : " and asks for a pause of " + Number(f.b) + " ms");
    case Reason::TooManyRedirects: return "still redirected after " + Number(f.a) + " redirects";
    case Reason::RedirectToHttp: return "an https URL redirected to plain http";
    case Reason::RedirectUnusable: return "a redirect whose Location is no usable http(s) URL";
    case Reason::TransferCodingRefused: return "the reply has a Transfer-Encoding";
    case Reason::ContentCodingRefused: return "the reply has a Content-Encoding other than identity";
    case Reason::RangeRefused:
        return "the server answered the range request with status " + Number(f.a) + " and no fitting Content-Range";
    case Reason::WholeBodyExpected:
        return "a body that continues at byte " + Number(f.a) + " came where only a whole body is kept";
    case Reason::LengthOverCap: return "a body of " + Number(f.a) + " bytes is over the cap of " + Number(f.b);
    case Reason::LengthDisagrees:
        return "Content-Length " + Number(f.a) + " but the record names " + Number(f.b) + " bytes";
    case Reason::BodyOverCap: return "the body went past the cap of " + Number(f.a) + " bytes";
    case Reason::BodyPastNamedSize: return "the body went past the " + Number(f.a) + " bytes the record names";
    case Reason::ReceiveTimedOut: return "no data for " + Number(f.a) + " ms";
    case Reason::HeadTooSlow:
        return "the reply's head had not arrived whole " + Number(f.a) + " ms after the request";
    case Reason::RecordTooSlow: return "the record had not arrived whole " + Number(f.a) + " ms after its head";
    case Reason::SpeedTooLow:
        return "only " + Number(f.a) + " bytes arrived in the last " + Number(f.b) + " ms";
    case Reason::ReceiveFailed: return "a receive failed (Winsock error " + Number(f.a) + ")";
    case Reason::WinHttpReceiveFailed: return "the connection failed during the reply (" + WinHttpError(f.a) + ")";
    case Reason::WinHttpFailed: return "WinHTTP failed (" + WinHttpError(f.a) + ")";
    case Reason::ConnectionReset: return "the connection was reset";
    case Reason::ClosedShort:
        return "the connection closed after " + Number(f.a) + " of " + Number(f.b) + " body bytes";
    case Reason::OutOfMemory: return "out of memory";
    case Reason::RecordValueTooLong:
        return "a value of " + Number(f.a) + " characters where at most " + Number(f.b) + " fit";
    case Reason::VersionControlByte:
        return "latestVersion holds the control byte " + Number(f.a) + " at offset " + Number(f.b);
    case Reason::PackageKeyMalformed: return "remoteLatestLauncherSize or remoteLatestLauncherSha256 is unusable";
    case Reason::PublicKeyUnusable:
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
        return "the signature does not verify under " +
               (f.a == 1 ? std::string("the public key") : "any of the " + Number(f.a) + " public keys");
    case Reason::RecordExpired:
        return "the record expired at " + UtcText(f.a) + "; the clock reads " + UtcText(f.b) + " UTC";
    case Reason::RecordRolledBack:
        return "the record's sequence " + Number(f.a) + " is below " + Number(f.b) +
               ", the highest this game has accepted: an older release replayed";
    case Reason::RecordSequenceMissing:
        return "the record has no remoteLatestLauncherSequence, but this game has accepted sequence " + Number(f.a);
    case Reason::KeptSequenceUnusable:
        return "releaseSequence.txt holds no sequence; it counts as absent and the record's sequence is kept anew";
    case Reason::SequenceKeepFailed:
        return "releaseSequence.txt could not be written (error " + Number(f.a) + "); the run goes on";
    case Reason::NothingToFetch: return "the record names neither latestVersion nor remoteLatestLauncherUrl";
    case Reason::UrlMalformed: return "remoteLatestLauncherUrl begins with a scheme but is no well-formed http(s) URL";
    case Reason::UrlSchemeUnsupported: return "remoteLatestLauncherUrl names a scheme other than http and https";
    case Reason::ScratchFileFailed: return "the scratch file could not be created (error " + Number(f.a) + ")";
    case Reason::ScratchWriteFailed: return "the scratch file could not be written (error " + Number(f.a) + ")";
    case Reason::ScratchReadFailed: return "the scratch file could not be read back (error " + Number(f.a) + ")";
    case Reason::ScratchLengthDiffers:
        return "the scratch file holds " + Number(f.a) + " bytes, not the " + Number(f.b) + " expected";
    case Reason::PackageEmpty: return "the package is empty";
    case Reason::PackageNotExecutable: return "the package does not begin with MZ";
    case Reason::PackageSizeMismatch:
        return "the package has " + Number(f.a) + " bytes but the record names " + Number(f.b);
    case Reason::HashUnavailable: return "the package could not be hashed (error " + Number(f.a) + ")";
    case Reason::PackageHashMismatch: return "the package's SHA-256 differs from the record's";
    case Reason::PackageRenameFailed:
        return "the checked download could not take the package's name (error " + Number(f.a) + ")";
    case Reason::InstallerStartFailed: return "Installer.exe did not start (error " + Number(f.a) + ")";
    case Reason::VersionWriteFailed: return "launcherVersion.txt could not be written";
    case Reason::PackageMissing: return "the package could not be opened (error " + Number(f.a) + ")";
    case Reason::PackageStartFailed: return "the package could not be started (error " + Number(f.a) + ")";
    case Reason::PackageBlocked:
        return "the package was blocked or removed, most likely by security software (error " + Number(f.a) + ")";
    case Reason::FileUnreadable: return "the file cannot be read (error " + Number(f.a) + ")";
    case Reason::FileTooLarge:
        return "the file has " + Number(f.a) + " bytes, more than the " + Number(f.b) + " a small file holds";
    case Reason::FileExists: return "the file already exists; it is left as it is";
    case Reason::FileNotCreated: return "the file cannot be created (error " + Number(f.a) + ")";
    case Reason::FileNotWritten: return "the file cannot be written (error " + Number(f.a) + ")";
    case Reason::FileNotRenamed: return "the written file cannot take the file's name (error " + Number(f.a) + ")";
    case Reason::FileNotDeleted: return "the file cannot be deleted (error " + Number(f.a) + ")";
    case Reason::FolderNotCreated: return "the folder cannot be created (error " + Number(f.a) + ")";
    case Reason::NotAFolder: return "it exists and is not a folder";
    case Reason::VersionEmpty: return ValueEmpty("version");
    case Reason::VersionTooLong: return ValueTooLong("version", f);
    case Reason::VersionNotPrintable: return ValueNotPrintable("version");
    case Reason::PathEmpty: return ValueEmpty("path");
    case Reason::PathTooLong: return ValueTooLong("path", f);
    case Reason::PathNotPrintable: return ValueNotPrintable("path");
    case Reason::PathNotRooted:
        return "the path must begin with \"/\" (Renewer asks the record's server for it as it stands), or be an "
               "absolute http:// or https:// URL";
    case Reason::UrlNotFetched:
        return std::string("the URL is not one Renewer fetches (") + ReasonName(static_cast<Reason>(f.a)) +
               "): write http://HOST[:PORT]/PATH or https://HOST[:PORT]/PATH";
    case Reason::ExpiryUnwritable:
        return "the expiry must be a UTC time written YYYY-MM-DDTHH:MM:SSZ, such as 2027-01-31T23:59:59Z";
    case Reason::SequenceTooLarge: return "the sequence must be at most " + Number(f.a);
    case Reason::SequenceOptionMalformed:
        return "the sequence must be a whole number from 1 to " + Number(f.a) +
               ", written without sign or leading zeros";
    case Reason::ExpiryPassed: return "the expiry has passed; players would refuse the record at once";
    case Reason::RecordNotReadBack:
        return "the record would not read back as written: a value holds another key's name followed by \"=\"";
    case Reason::PublishedSequenceUnreadable:
        return "the published record holds no readable remoteLatestLauncherSequence; give the next one with --sequence";
    case Reason::PublishedSequenceHighest:
        return "the published record's sequence is " + Number(f.a) + ", the highest there is";
    case Reason::SequenceNotAbove:
        return "the sequence is not above the published record's " + Number(f.a) +
               "; players who accepted that one would refuse it";
    case Reason::PackageTaken: return "it already holds another package; publish a changed package under a new version";
    case Reason::PackageNotCopied: return "the package cannot be copied there (error " + Number(f.a) + ")";
    case Reason::CopyDiffers: return "the copy differs from the package";
    case Reason::NameEndsInDot:
    case Reason::NameEndsInBlank:
        return std::string("it ends in a ") + (f.reason == Reason::NameEndsInDot ? "dot" : "blank") +
               ", which Windows drops from file and folder names: a server given the files would not have the name "
               "the record gives";
    case Reason::NameIsDevice:
        return "it is the Windows device name " + KeptDeviceName(f.a) +
               " (CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 are devices, with or without an extension); no Windows "
               "disk keeps a file or folder of that name";
    case Reason::VersionNotPlain:
        return "it cannot name a folder; publish takes letters, digits and . _ + - (record takes more)";
    case Reason::FileNameNotPlain: return "it cannot stand in a path; rename it to letters, digits and . _ + -";
    case Reason::KeyPairMismatch: return "its public key does not belong to its private key";
    case Reason::PrivateKeyNotPem: return "it is not a PEM file holding one private key";
    case Reason::PrivateKeyEncrypted:
        return "the key is encrypted; the tool reads unencrypted keys only: openssl pkcs8 -in KEY.pem -out PLAIN.pem "
               "writes one (keep it as safe as the original)";
    case Reason::PrivateKeyOldForm:
        return "the key is in OpenSSL's older EC form; convert it: openssl pkcs8 -topk8 -nocrypt -in KEY.pem -out "
               "NEW.pem";
    case Reason::PrivateKeyIsPublic: return "this is a public key; signing needs the private key";
    case Reason::PrivateKeyOtherBlock: return "it holds a PEM block of another kind, not a private key";
    case Reason::PrivateKeyNotP256:
        return "it is not a P-256 key (openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 makes one)";
    case Reason::PrivateKeyWithoutPublic:
        return "the key does not carry its public key, which Windows needs beside the private one; add it: openssl "
               "ec -in KEY.pem | openssl pkcs8 -topk8 -nocrypt -out FULL.pem";
    case Reason::PublicKeyFileHoldsPrivate:
        return "it holds a private key; give the public key (never ship the private one)";
    case Reason::PublicKeyFileUnusable:
        if (f.a == 0)
            return "it holds no PEM public key";
        return "PEM block " + Number(f.a) + " is not a P-256 public key as openssl pkey -pubout writes it" +
               (f.b != 0 ? " (Windows refused it: " + Hex(f.b) + ")" : "");
    case Reason::ProgramSigned: return "it is Authenticode-signed already; stamp the unsigned build, then sign it";
    case Reason::NotAProgram: return "it is not a Windows program";
    case Reason::ResourceNotWritten: return "the key resource cannot be written into it (error " + Number(f.a) + ")";
    case Reason::ChecksumNotWritten: return "its checksum cannot be written (error " + Number(f.a) + ")";
    case Reason::ResourceNotReadBack: return "it cannot be read back (error " + Number(f.a) + ")";
    case Reason::ResourceMissing: return "it has no key resource after stamping";
    case Reason::ResourceDiffers: return "it holds another key resource than the one written";
    case Reason::OptionBlank: return "the value holds a blank or a control byte";
    case Reason::RecordUrlNotUrl: return "it is no http:// or https:// URL";
    case Reason::RecordUrlRefused:
        return "it is no usable http(s) URL (a host name or IPv4 address, a port from 1 to 65535, printable ASCII, at "
               "most " + Number(f.a) + " characters); Renewer would refuse it";
    case Reason::PortOptionMalformed: return "--port must be a number from 1 to 65535";
    case Reason::HostOptionMalformed:
        return "--host must be a host name, an IPv4 address or an IPv6 literal, without blanks";
    case Reason::HostOptionIsUrl: return "it reads as a URL; give it with --record-url";
    case Reason::HostOptionRefused:
        return "it is no usable host (at most " + Number(f.a) + " characters); Renewer would refuse it";
    }
    return "unknown";
}

}  // namespace

const char* ReasonName(Reason reason)
{
    switch (reason) {
#define RENEWER_REASON_NAME(name, stableName, group, numbers) \
    case Reason::name: return stableName;
        RENEWER_REASONS(RENEWER_REASON_NAME)
#undef RENEWER_REASON_NAME
    }
    return "unknown";
}

ReasonGroup GroupOf(Reason reason)
{
    switch (reason) {
#define RENEWER_REASON_GROUP(name, stableName, group, numbers) \
    case Reason::name: return ReasonGroup::group;
        RENEWER_REASONS(RENEWER_REASON_GROUP)
#undef RENEWER_REASON_GROUP
    }
    return ReasonGroup::None;
}

const char* GroupName(ReasonGroup group)
{
    switch (group) {
#define RENEWER_GROUP_NAME(name, word) \
    case ReasonGroup::name: return word;
        RENEWER_REASON_GROUPS(RENEWER_GROUP_NAME)
#undef RENEWER_GROUP_NAME
    }
    return "unknown";
}

const char* ReasonNumbers(Reason reason)
{
    switch (reason) {
#define RENEWER_REASON_NUMBERS(name, stableName, group, numbers) \
    case Reason::name: return numbers;
        RENEWER_REASONS(RENEWER_REASON_NUMBERS)
#undef RENEWER_REASON_NUMBERS
    }
    return "";
}

std::string ExplainFailure(const Failure& failure)
{
    return Explain(failure);
}

std::string DescribeFailure(const Failure& failure)
{
    return std::string(ReasonName(failure.reason)) + ": " + Explain(failure);
}
