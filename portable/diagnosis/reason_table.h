#pragma once
// Every reason a failure can have, one row each, grouped by the stage of the
// work where it arises and ordered as the work runs. The `Reason` enum,
// `ReasonName`, the group a diagnosis line names, the explanation and the
// reference page docs/reasons.md are all made from or checked against these
// rows: a new reason is one new row here and its line on that page.
//
// X(enum name, stable name, group, what the numbers a and b mean, explanation)
//
// The stable names and the group words appear in the debug output and scripts
// match them: never change one. The explanation is English with the failure's
// numbers put in (failure.cpp fills it):
//   {a}            a in decimal
//   {a:hex}        a as 0x and upper-case hexadecimal digits, as Windows writes an HRESULT or NTSTATUS
//   {a:winhttp}    "WinHTTP error " and a: decimal below 0x80000000 (WinHTTP's own), hexadecimal above (HRESULTs)
//   {a:utc}        a time packed as YYYYMMDDhhmmss, written 2027-01-31T23:59:59Z
//   {a:key}        the record key a SignedKey value names
//   {a:rollout-key} the record key a RolloutKey value names
//   {a:device}     the Windows device name a KeptDeviceName number names
//   {a:reason}     the stable name of the reason a holds
//   {a=N?yes|no}   "yes" when a is N (a number, or max for the largest one, kNoRetryAfter), else "no"; either may
//                  hold forms of its own
// and the same with b.
#define RENEWER_REASONS(X)                                                                                             \
    X(None, "none", None, "", "no failure")                                                                            \
    /* One update at a time per game folder. */                                                                        \
    X(RenewerRunning, "renewer-running", Lock, "", "another Renewer is at work in this game folder")                   \
    X(InstallerRunning, "installer-running", Lock, "", "Installer is installing a package in this game folder")        \
    /* The player's own launcher. */                                                                                   \
    X(LauncherRunning, "launcher-running", Launcher, "", "Portico.exe is running")                                     \
    X(LauncherStartFailed, "launcher-start-failed", Launcher, "a = Win32 error of the start",                          \
      "Portico.exe did not start (error {a})")                                                                         \
    /* config.dat: where the record is. */                                                                             \
    X(ConfigUnusable, "config-unusable", Config, "", "config.dat names no usable host and port")                       \
    X(RecordUrlMalformed, "record-url-malformed", Config,                                                              \
      "a = the most characters a record URL holds, b = the most record URLs",                                          \
      "a line of config.dat begins like a URL but is no usable http(s) URL of at most {a} characters, or it names "    \
      "more than {b} record URLs")                                                                                     \
    /* Reaching the server. */                                                                                         \
    X(WinsockUnavailable, "winsock-unavailable", Connection, "a = Winsock error", "WSAStartup failed with {a}")        \
    X(HostNotFound, "host-not-found", Connection, "a = Winsock error",                                                 \
      "the host name did not resolve (Winsock error {a})")                                                             \
    X(NameLookupTimedOut, "name-lookup-timed-out", Connection, "a = milliseconds waited",                              \
      "the host name had not resolved after {a} ms")                                                                   \
    X(SocketFailed, "socket-failed", Connection, "a = Winsock error", "no socket (Winsock error {a})")                 \
    X(ConnectFailed, "connect-failed", Connection, "a = Winsock error (10061: refused)",                               \
      "the connection failed (Winsock error {a})")                                                                     \
    X(ConnectTimedOut, "connect-timed-out", Connection, "a = milliseconds waited", "no connection within {a} ms")      \
    X(SendFailed, "send-failed", Connection, "a = Winsock error",                                                      \
      "the request could not be sent (Winsock error {a})")                                                             \
    X(WinHttpUnavailable, "winhttp-unavailable", Connection, "a = Win32 error: winhttp.dll or a function is missing",  \
      "WinHTTP could not be loaded (error {a})")                                                                       \
    X(WinHttpConnectFailed, "winhttp-connect-failed", Connection,                                                      \
      "a = WinHTTP error: no connection (name, refusal, reset before the reply)",                                      \
      "no connection to the server ({a:winhttp})")                                                                     \
    X(CertificateRejected, "certificate-rejected", Connection,                                                         \
      "a = WinHTTP error, b = WinHTTP's certificate failure flags (0: none given)",                                    \
      "the server's certificate or TLS handshake was refused ({a:winhttp}, flags {b:hex})")                            \
    /* The reply: its head, its body and how it arrives. */                                                            \
    X(ClosedBeforeHead, "closed-before-head", Reply, "",                                                               \
      "the server closed the connection before the reply's head ended")                                                \
    X(HeadTooLarge, "head-too-large", Reply, "a = bytes received without the head's end",                              \
      "no end of the reply's head in {a} bytes")                                                                       \
    X(MalformedHead, "malformed-head", Reply, "", "the reply's head is not a well-formed HTTP/1.x head")               \
    X(StatusRefused, "http-status", Reply, "a = HTTP status", "the server answered status {a}")                        \
    X(ServerBusy, "server-busy", Reply,                                                                                \
      "a = HTTP status (502, 503, 504, 429), b = Retry-After in ms or kNoRetryAfter",                                  \
      "the server is busy (status {a}) and {b=max?names no Retry-After|asks for a pause of {b} ms}")                   \
    X(TooManyRedirects, "too-many-redirects", Reply, "a = redirects followed", "still redirected after {a} redirects") \
    X(RedirectToHttp, "redirect-to-http", Reply, "", "an https URL redirected to plain http")                          \
    X(RedirectUnusable, "redirect-unusable", Reply, "", "a redirect whose Location is no usable http(s) URL")          \
    X(TransferCodingRefused, "transfer-coding", Reply, "", "the reply has a Transfer-Encoding")                        \
    X(ContentCodingRefused, "content-coding", Reply, "", "the reply has a Content-Encoding other than identity")       \
    X(RangeRefused, "range-refused", Reply, "a = HTTP status of the answer to a range request",                        \
      "the server answered the range request with status {a} and no fitting Content-Range")                            \
    X(WholeBodyExpected, "whole-body-expected", Reply, "a = the byte a continued body begins at",                      \
      "a body that continues at byte {a} came where only a whole body is kept")                                        \
    X(LengthOverCap, "length-over-cap", Reply, "a = announced or named length, b = cap",                               \
      "a body of {a} bytes is over the cap of {b}")                                                                    \
    X(LengthDisagrees, "length-disagrees", Reply, "a = Content-Length, b = the size the record names",                 \
      "Content-Length {a} but the record names {b} bytes")                                                             \
    X(BodyOverCap, "body-over-cap", Reply, "a = cap", "the body went past the cap of {a} bytes")                       \
    X(BodyPastNamedSize, "body-past-named-size", Reply, "a = the size the record names",                               \
      "the body went past the {a} bytes the record names")                                                             \
    X(ReceiveTimedOut, "receive-timed-out", Reply, "a = milliseconds without data", "no data for {a} ms")              \
    X(HeadTooSlow, "head-too-slow", Reply,                                                                             \
      "a = milliseconds the head was given: from the request on, over WinHTTP from the attempt's start on",            \
      "the reply's head had not arrived whole within {a} ms")                                                          \
    X(RecordTooSlow, "record-too-slow", Reply, "a = milliseconds the record's body was given from its head on",        \
      "the record had not arrived whole {a} ms after its head")                                                        \
    X(PackageTooSlow, "package-too-slow", Reply,                                                                       \
      "a = milliseconds the package was given from its attempt's start on: its budget",                                \
      "the package had not arrived whole {a} ms after its attempt began")                                              \
    X(SpeedTooLow, "speed-too-low", Reply, "a = bytes in the last window, b = the window in milliseconds",             \
      "only {a} bytes arrived in the last {b} ms")                                                                     \
    X(ReceiveFailed, "receive-failed", Reply, "a = Winsock error", "a receive failed (Winsock error {a})")             \
    X(WinHttpReceiveFailed, "winhttp-receive-failed", Reply,                                                           \
      "a = WinHTTP error: the connection failed after the request went out",                                           \
      "the connection failed during the reply ({a:winhttp})")                                                          \
    X(WinHttpFailed, "winhttp-failed", Reply, "a = WinHTTP error of any other kind", "WinHTTP failed ({a:winhttp})")   \
    X(ConnectionReset, "connection-reset", Reply, "", "the connection was reset")                                      \
    X(ClosedShort, "closed-short", Reply, "a = bytes received, b = bytes expected",                                    \
      "the connection closed after {a} of {b} body bytes")                                                             \
    X(OutOfMemory, "out-of-memory", Reply, "", "out of memory")                                                        \
    /* The record's values. */                                                                                         \
    X(RecordValueTooLong, "record-value-too-long", Record, "a = the value's length, b = the most its field holds",     \
      "a value of {a} characters where at most {b} fit")                                                               \
    X(VersionControlByte, "version-control-byte", Record, "a = the byte, b = its offset in latestVersion",             \
      "latestVersion holds the control byte {a} at offset {b}")                                                        \
    X(PackageKeyMalformed, "package-key-malformed", Record, "",                                                        \
      "remoteLatestLauncherSize or remoteLatestLauncherSha256 is unusable")                                            \
    X(RolloutMalformed, "rollout-malformed", Record,                                                                   \
      "a = the key at fault, a RolloutKey value, b = what is wrong with it, a RolloutFault value",                     \
      "{a:rollout-key} {b=1?is missing, which this rollout below 100 needs|{b=3?is too long for its field|"         \
      "{b=4?holds a control byte|{b=5?is no path or usable http(s) URL|is not in its one form}}}}")                    \
    /* What the record asks for. */                                                                                    \
    X(NothingToFetch, "nothing-to-fetch", Record, "",                                                                  \
      "the record names neither latestVersion nor remoteLatestLauncherUrl")                                            \
    X(UrlMalformed, "url-malformed", Record, "",                                                                       \
      "remoteLatestLauncherUrl begins with a scheme but is no well-formed http(s) URL")                                \
    X(UrlSchemeUnsupported, "url-scheme-unsupported", Record, "",                                                      \
      "remoteLatestLauncherUrl names a scheme other than http and https")                                              \
    /* A signed record: Renewer.exe carries public keys. */                                                            \
    X(PublicKeyUnusable, "public-key-unusable", Signature,                                                             \
      "a = the PEM block that is not a P-256 public key (0: none at all), b = NTSTATUS",                               \
      "{a=0?the RENEWER_PUBLIC_KEY resource holds no PEM public key|PEM block {a} of the RENEWER_PUBLIC_KEY resource " \
      "is not a usable P-256 public key{b=0?| (CNG refused it: {b:hex})}}")                                            \
    X(ProductUnusable, "product-unusable", Signature, "a = the most characters a product id has",                      \
      "the RENEWER_PRODUCT resource is not a product id of 1 to {a} characters of A-Z a-z 0-9 . _ -")                  \
    X(CryptoFailed, "crypto-failed", Signature, "a = NTSTATUS of the CNG call", "a CNG call failed with {a:hex}")      \
    X(SignedKeyMissing, "signed-key-missing", Signature, "a = which key, a SignedKey value",                           \
      "the record has no usable {a:key}, which a signed release must name")                                            \
    X(SignatureMissing, "signature-missing", Signature, "", "the record has no remoteLatestLauncherSignature")         \
    X(SignatureMalformed, "signature-malformed", Signature, "",                                                        \
      "remoteLatestLauncherSignature is not base64 of a DER-encoded ECDSA signature")                                  \
    X(ExpiryMalformed, "expiry-malformed", Signature, "",                                                              \
      "remoteLatestLauncherExpires is not a time written YYYY-MM-DDTHH:MM:SSZ")                                        \
    X(SequenceMalformed, "sequence-malformed", Signature, "",                                                          \
      "remoteLatestLauncherSequence is not a number from 1 to 9223372036854775807 written without sign or leading "    \
      "zeros")                                                                                                         \
    X(ProductMalformed, "product-malformed", Signature, "",                                                            \
      "remoteLatestLauncherProduct is not a product id of 1 to 64 characters of A-Z a-z 0-9 . _ -")                    \
    X(SignatureInvalid, "signature-invalid", Signature, "a = how many keys were tried",                                \
      "the signature does not verify under {a=1?the public key|any of the {a} public keys}")                           \
    X(RecordForAnotherProduct, "record-for-another-product", Signature, "",                                            \
      "the record is signed for another product than the one expected (the one Renewer.exe is stamped with, or "       \
      "verify's --product)")                                                                                           \
    X(RecordProductMissing, "record-product-missing", Signature, "",                                                   \
      "the record names no remoteLatestLauncherProduct, but one is expected (Renewer.exe is stamped with one, or "      \
      "verify was given --product)")                                                                                   \
    X(RecordExpired, "record-expired", Signature, "a = the expiry, b = the clock, both as YYYYMMDDhhmmss",             \
      "the record expired at {a:utc}; the clock reads {b:utc} UTC")                                                    \
    /* The release sequence this game has accepted, kept in releaseSequence.txt. */                                    \
    X(RecordRolledBack, "record-rolled-back", Sequence, "a = the record's sequence, b = the kept one",                 \
      "the record's sequence {a} is below {b}, the highest this game has accepted: an older release replayed")         \
    X(RecordSequenceMissing, "record-sequence-missing", Sequence, "a = the kept sequence",                             \
      "the record has no remoteLatestLauncherSequence, but this game has accepted sequence {a}")                       \
    X(KeptSequenceUnreadable, "kept-sequence-unreadable", Sequence, "a = Win32 error",                                 \
      "releaseSequence.txt cannot be read (error {a}); no record can be judged against it, so none is accepted")       \
    X(KeptSequenceUnusable, "kept-sequence-unusable", Sequence, "",                                                    \
      "releaseSequence.txt holds no sequence; it counts as absent and the record's sequence is kept anew")             \
    X(SequenceKeepFailed, "sequence-keep-failed", Sequence, "a = Win32 error",                                         \
      "releaseSequence.txt could not be written (error {a}); the run goes on")                                         \
    /* The player's rollout group, kept in rolloutGroup.txt. */                                                        \
    X(RolloutGroupUnusable, "rollout-group-unusable", Rollout, "",                                                     \
      "rolloutGroup.txt holds no group from 0 to 99; a new one is drawn")                                              \
    X(RolloutGroupNotDrawn, "rollout-group-not-drawn", Rollout, "a = NTSTATUS of BCryptGenRandom",                     \
      "no rollout group could be drawn ({a:hex}); the player is outside every stage for this run")                     \
    X(RolloutGroupNotKept, "rollout-group-not-kept", Rollout, "a = Win32 error",                                       \
      "the rollout group cannot be kept (error {a}); the player is outside every stage for this run")                  \
    /* Storing and checking the package. */                                                                            \
    X(ScratchFileFailed, "scratch-file-failed", Package, "a = Win32 error",                                            \
      "the scratch file could not be created (error {a})")                                                             \
    X(ScratchWriteFailed, "scratch-write-failed", Package, "a = Win32 error",                                          \
      "the scratch file could not be written (error {a})")                                                             \
    X(ScratchReadFailed, "scratch-read-failed", Package, "a = Win32 error",                                            \
      "the scratch file could not be read back (error {a})")                                                           \
    X(ScratchLengthDiffers, "scratch-length-differs", Package,                                                         \
      "a = the scratch file's length, b = the length expected",                                                        \
      "the scratch file holds {a} bytes, not the {b} expected")                                                        \
    X(PackageEmpty, "package-empty", Package, "", "the package is empty")                                              \
    X(PackageNotExecutable, "package-not-executable", Package, "", "the package does not begin with MZ")               \
    X(PackageSizeMismatch, "package-size-mismatch", Package, "a = bytes received, b = the size the record names",      \
      "the package has {a} bytes but the record names {b}")                                                            \
    X(HashUnavailable, "hash-unavailable", Package, "a = Win32 error or NTSTATUS",                                     \
      "the package could not be hashed (error {a})")                                                                   \
    X(PackageHashMismatch, "package-hash-mismatch", Package, "", "the package's SHA-256 differs from the record's")    \
    X(PackageRenameFailed, "package-rename-failed", Package, "a = Win32 error",                                        \
      "the checked download could not take the package's name (error {a})")                                            \
    /* After the download. */                                                                                          \
    X(InstallerStartFailed, "installer-start-failed", AfterDownload, "a = Win32 error of the start",                   \
      "Installer.exe did not start (error {a})")                                                                       \
    X(VersionWriteFailed, "version-write-failed", AfterDownload, "", "launcherVersion.txt could not be written")       \
    /* Installer running the package. */                                                                               \
    X(InstallerArgumentsMalformed, "installer-arguments-malformed", Installer, "",                                     \
      "the command line names what Renewer handed over, but it does not read; nothing is run")                         \
    X(PackageMissing, "package-missing", Installer, "a = Win32 error of the open",                                     \
      "the package could not be opened (error {a})")                                                                   \
    X(PackageChanged, "package-changed", Installer, "a = its size now, b = the size Renewer checked",                  \
      "the package is not the one Renewer checked ({a} bytes now, {b} checked): it was changed after the check; "      \
      "nothing is run")                                                                                                \
    X(PackageStartFailed, "package-start-failed", Installer, "a = Win32 error of the start",                           \
      "the package could not be started (error {a})")                                                                  \
    X(PackageBlocked, "package-blocked", Installer,                                                                    \
      "a = Win32 error: security software blocked or removed the package",                                             \
      "the package was blocked or removed, most likely by security software (error {a})")                              \
    X(PackageExitCode, "package-exit-code", Installer, "a = the package's exit code",                                  \
      "the package ran and ended with exit code {a} ({a:hex}); the new version stays recorded")                        \
    X(VersionNotRestored, "version-not-restored", Installer, "a = Win32 error",                                        \
      "the package did not run, and launcherVersion.txt could not be given its previous version back (error {a}): "    \
      "the next start finds the new version recorded")                                                                 \
    /* Small files read and written whole, by every program. */                                                        \
    X(FileUnreadable, "file-unreadable", File, "a = Win32 error", "the file cannot be read (error {a})")               \
    X(FileTooLarge, "file-too-large", File, "a = its size, b = the most a small file holds",                           \
      "the file has {a} bytes, more than the {b} a small file holds")                                                  \
    X(FileExists, "file-exists", File, "", "the file already exists; it is left as it is")                             \
    X(FileNotCreated, "file-not-created", File, "a = Win32 error", "the file cannot be created (error {a})")           \
    X(FileNotWritten, "file-not-written", File, "a = Win32 error", "the file cannot be written (error {a})")           \
    X(FileNotRenamed, "file-not-renamed", File, "a = Win32 error",                                                     \
      "the written file cannot take the file's name (error {a})")                                                      \
    X(FileNotDeleted, "file-not-deleted", File, "a = Win32 error", "the file cannot be deleted (error {a})")           \
    X(FolderNotCreated, "folder-not-created", File, "a = Win32 error", "the folder cannot be created (error {a})")     \
    X(NotAFolder, "not-a-folder", File, "", "it exists and is not a folder")                                           \
    /* The run log, Bin\renewer.log: never in the way of the run. */                                                  \
    X(LogUnwritable, "log-unwritable", File, "a = Win32 error",                                                        \
      "renewer.log cannot be opened or written (error {a}); the run goes on without it")                               \
    X(LogNotTrimmed, "log-not-trimmed", File, "a = Win32 error",                                                       \
      "renewer.log could not be cut back to its newest runs (error {a}); the run appends to it as it is")              \
    /* The publisher tool: values a record cannot carry. */                                                            \
    X(VersionEmpty, "version-empty", Publisher, "", "the version is empty")                                            \
    X(VersionTooLong, "version-too-long", Publisher, "a = its characters, b = the most a record carries",              \
      "the version has {a} characters; a record carries {b} at most")                                                  \
    X(VersionNotPrintable, "version-not-printable", Publisher, "",                                                     \
      "the version holds a blank, a control character or a character outside ASCII; a record value cannot")            \
    X(PathEmpty, "path-empty", Publisher, "", "the path is empty")                                                     \
    X(PathTooLong, "path-too-long", Publisher, "a = its characters, b = the most a record carries",                    \
      "the path has {a} characters; a record carries {b} at most")                                                     \
    X(PathNotPrintable, "path-not-printable", Publisher, "",                                                           \
      "the path holds a blank, a control character or a character outside ASCII; a record value cannot")               \
    X(PathNotRooted, "path-not-rooted", Publisher, "",                                                                 \
      "the path must begin with \"/\" (Renewer asks the record's server for it as it stands), or be an absolute "      \
      "http:// or https:// URL")                                                                                       \
    X(UrlNotFetched, "url-not-fetched", Publisher, "a = the reason Renewer would refuse it for",                       \
      "the URL is not one Renewer fetches ({a:reason}): write http://HOST[:PORT]/PATH or https://HOST[:PORT]/PATH")    \
    X(ExpiryUnwritable, "expiry-unwritable", Publisher, "",                                                            \
      "the expiry must be a UTC time written YYYY-MM-DDTHH:MM:SSZ, such as 2027-01-31T23:59:59Z")                      \
    X(SequenceTooLarge, "sequence-too-large", Publisher, "a = the largest sequence",                                   \
      "the sequence must be at most {a}")                                                                              \
    X(ProductOptionMalformed, "product-option-malformed", Publisher, "a = the most characters a product id has",       \
      "the product must be 1 to {a} characters of A-Z a-z 0-9 . _ -, such as kestrova or kestrova-beta")               \
    /* Making and publishing a record: its sequence, the package's place and names. */                                 \
    X(SequenceOptionMalformed, "sequence-option-malformed", Publisher, "a = the largest sequence",                     \
      "the sequence must be a whole number from 1 to {a}, written without sign or leading zeros")                      \
    X(ExpiryPassed, "expiry-passed", Publisher, "", "the expiry has passed; players would refuse the record at once")  \
    X(RecordNotReadBack, "record-not-read-back", Publisher, "",                                                        \
      "the record would not read back as written: a value holds another key's name followed by \"=\"")                 \
    X(PublishedSequenceUnreadable, "published-sequence-unreadable", Publisher, "",                                     \
      "the published record holds no readable remoteLatestLauncherSequence; give the next one with --sequence")        \
    X(PublishedRecordUnverified, "published-record-unverified", Publisher,                                             \
      "a = the reason it does not verify for, b = the clock's seconds since 1970",                                     \
      "the published record does not verify under the signing key ({a:reason}), so its sequence cannot be trusted: "   \
      "find out who wrote it, then give the next sequence with --sequence (the clock's seconds since 1970 are {b})")   \
    X(PublishedSequenceHighest, "published-sequence-highest", Publisher, "a = the published sequence",                 \
      "the published record's sequence is {a}, the highest there is")                                                  \
    X(SequenceNotAbove, "sequence-not-above", Publisher, "a = the published sequence",                                 \
      "the sequence is not above the published record's {a}; players who accepted that one would refuse it")           \
    X(PackageTaken, "package-taken", Publisher, "",                                                                    \
      "it already holds another package; publish a changed package under a new version")                               \
    X(PackageNotCopied, "package-not-copied", Publisher, "a = Win32 error",                                            \
      "the package cannot be copied there (error {a})")                                                                \
    X(CopyDiffers, "copy-differs", Publisher, "", "the copy differs from the package")                                 \
    X(NameEndsInDot, "name-ends-in-dot", Publisher, "",                                                                \
      "it ends in a dot, which Windows drops from file and folder names: a server given the files would not have "     \
      "the name the record gives")                                                                                     \
    X(NameEndsInBlank, "name-ends-in-blank", Publisher, "",                                                            \
      "it ends in a blank, which Windows drops from file and folder names: a server given the files would not have "   \
      "the name the record gives")                                                                                     \
    X(NameIsDevice, "name-is-device", Publisher, "a = which device, as KeptDeviceName numbers them",                   \
      "it is the Windows device name {a:device} (CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 are devices, with or "    \
      "without an extension); no Windows disk keeps a file or folder of that name")                                    \
    X(VersionNotPlain, "version-not-plain", Publisher, "",                                                             \
      "it cannot name a folder; publish takes letters, digits and . _ + - (record takes more)")                        \
    X(FileNameNotPlain, "file-name-not-plain", Publisher, "",                                                          \
      "it cannot stand in a path; rename it to letters, digits and . _ + -")                                           \
    /* A staged rollout: its options, and the published record it goes on from. */                                     \
    X(RolloutOptionMalformed, "rollout-option-malformed", Publisher, "",                                               \
      "the rollout must be a whole percentage from 0 to 100, written without sign or leading zeros")                   \
    X(FallbackIncomplete, "fallback-incomplete", Publisher, "",                                                        \
      "a rollout below 100 needs the fallback release whole: --fallback-version, --fallback-url, --fallback-size "     \
      "and --fallback-sha256")                                                                                         \
    X(FallbackWithoutRollout, "fallback-without-rollout", Publisher, "",                                               \
      "a fallback release means something only in a rollout: give --rollout too")                                      \
    X(FallbackSameVersion, "fallback-same-version", Publisher, "",                                                     \
      "the fallback has the release's own version; the players outside the stage need another release")                \
    X(SizeOptionMalformed, "size-option-malformed", Publisher, "",                                                     \
      "the size must be a whole number of bytes, written in decimal")                                                  \
    X(HashOptionMalformed, "hash-option-malformed", Publisher, "", "the SHA-256 must be 64 hexadecimal digits")        \
    X(NoFallbackRelease, "no-fallback-release", Publisher, "",                                                         \
      "there is no release for the players outside the stage: a rollout starts with publish --rollout over a "         \
      "published release, which becomes the fallback")                                                                 \
    X(RolloutInProgress, "rollout-in-progress", Publisher, "a = the published rollout's percentage",                   \
      "the published record rolls its release out to {a} % of the players; complete the rollout (rollout WWW-DIR "     \
      "100) or halt it (rollout WWW-DIR 0) before another release is published")                                       \
    X(PublishedReleaseUnreadable, "published-release-unreadable", Publisher, "",                                       \
      "the published record does not read as a release with its size and SHA-256 (and, in a rollout, its "             \
      "fallback's)")                                                                                                   \
    X(PublishedReleaseUnverified, "published-release-unverified", Publisher, "a = the reason it does not verify for",  \
      "the published record does not verify under the signing key ({a:reason}), so no release it names is carried "    \
      "into a rollout: find out who wrote it, and publish the release it should name again without --rollout")         \
    X(SigningKeyNeeded, "signing-key-needed", Publisher, "",                                                           \
      "the published record is signed: give --private-key, or every Renewer with a key would refuse the new one")      \
    /* The publisher's keys. */                                                                                        \
    X(KeyPairMismatch, "key-pair-mismatch", Publisher, "", "its public key does not belong to its private key")        \
    X(PrivateKeyNotPem, "private-key-not-pem", Publisher, "", "it is not a PEM file holding one private key")          \
    X(PrivateKeyEncrypted, "private-key-encrypted", Publisher, "",                                                     \
      "the key is encrypted; name the file that holds its password with --pass-file")                                  \
    X(PrivateKeyCipherUnsupported, "private-key-cipher-unsupported", Publisher, "",                                    \
      "the key is encrypted other than with PBKDF2 and AES-256-CBC; encrypt it anew: openssl pkcs8 -topk8 -v2 "        \
      "aes-256-cbc -in KEY.pem -out NEW.pem")                                                                          \
    X(PrivateKeyPasswordWrong, "private-key-password-wrong", Publisher, "",                                            \
      "the password in the --pass-file does not decrypt the key")                                                      \
    X(PrivateKeyOldForm, "private-key-old-form", Publisher, "",                                                        \
      "the key is in OpenSSL's older EC form; convert it: openssl pkcs8 -topk8 -nocrypt -in KEY.pem -out NEW.pem")     \
    X(PrivateKeyIsPublic, "private-key-is-public", Publisher, "",                                                      \
      "this is a public key; signing needs the private key")                                                           \
    X(PrivateKeyOtherBlock, "private-key-other-block", Publisher, "",                                                  \
      "it holds a PEM block of another kind, not a private key")                                                       \
    X(PrivateKeyNotP256, "private-key-not-p256", Publisher, "",                                                        \
      "it is not a P-256 key (openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 makes one)")              \
    X(PrivateKeyWithoutPublic, "private-key-without-public", Publisher, "",                                            \
      "the key does not carry its public key, which Windows needs beside the private one; add it: openssl ec -in "     \
      "KEY.pem | openssl pkcs8 -topk8 -nocrypt -out FULL.pem")                                                         \
    X(PublicKeyFileHoldsPrivate, "public-key-file-holds-private", Publisher, "",                                       \
      "it holds a private key; give the public key (never ship the private one)")                                      \
    X(PublicKeyFileUnusable, "public-key-file-unusable", Publisher,                                                    \
      "a = the PEM block that is not a P-256 public key (0: none at all), b = NTSTATUS",                               \
      "{a=0?it holds no PEM public key|PEM block {a} is not a P-256 public key as openssl pkey -pubout writes it"      \
      "{b=0?| (Windows refused it: {b:hex})}}")                                                                        \
    /* Stamping the public keys into Renewer.exe. */                                                                   \
    X(ProgramSigned, "program-signed", Publisher, "",                                                                  \
      "it is Authenticode-signed already; stamp the unsigned build, then sign it")                                     \
    X(NotAProgram, "not-a-program", Publisher, "", "it is not a Windows program")                                      \
    X(ProductStampedAlready, "product-stamped-already", Publisher, "",                                                 \
      "it is stamped with a product, which a stamp without --product would leave in place: give --product again (a "  \
      "new one replaces it), or stamp a fresh build")                                                                  \
    X(ResourceNotWritten, "resource-not-written", Publisher, "a = Win32 error",                                        \
      "the key resource cannot be written into it (error {a})")                                                        \
    X(ChecksumNotWritten, "checksum-not-written", Publisher, "a = Win32 error",                                        \
      "its checksum cannot be written (error {a})")                                                                    \
    X(ResourceNotReadBack, "resource-not-read-back", Publisher, "a = Win32 error",                                     \
      "it cannot be read back (error {a})")                                                                            \
    X(ResourceMissing, "resource-missing", Publisher, "", "it has no key resource after stamping")                     \
    X(ResourceDiffers, "resource-differs", Publisher, "", "it holds another key resource than the one written")        \
    /* config.dat as the config command writes it. */                                                                  \
    X(OptionBlank, "option-blank", Publisher, "", "the value holds a blank or a control byte")                         \
    X(RecordUrlNotUrl, "record-url-not-url", Publisher, "", "it is no http:// or https:// URL")                        \
    X(RecordUrlRefused, "record-url-refused", Publisher, "a = the most characters a record URL holds",                 \
      "it is no usable http(s) URL (a host name or IPv4 address, a port from 1 to 65535, printable ASCII, at most "    \
      "{a} characters); Renewer would refuse it")                                                                      \
    X(PortOptionMalformed, "port-option-malformed", Publisher, "", "--port must be a number from 1 to 65535")          \
    X(HostOptionMalformed, "host-option-malformed", Publisher, "",                                                     \
      "--host must be a host name, an IPv4 address or an IPv6 literal, without blanks")                                \
    X(HostOptionIsUrl, "host-option-is-url", Publisher, "", "it reads as a URL; give it with --record-url")            \
    X(HostOptionRefused, "host-option-refused", Publisher, "a = the most characters a host holds",                     \
      "it is no usable host (at most {a} characters); Renewer would refuse it")

// The groups in the order a run meets them: the word a diagnosis line names
// after the program, "<program>: <group>: <reason>: ...". A wait for a file
// another program held is noted under `file` (diagnosis_line.h). None is no
// failure's; docs/reasons.md lists the others in this order.
#define RENEWER_REASON_GROUPS(X)                                                                                       \
    X(None, "none")                                                                                                    \
    X(Lock, "lock")                                                                                                    \
    X(Launcher, "launcher")                                                                                            \
    X(Config, "config")                                                                                                \
    X(Connection, "connection")                                                                                        \
    X(Reply, "reply")                                                                                                  \
    X(Record, "record")                                                                                                \
    X(Signature, "signature")                                                                                          \
    X(Sequence, "sequence")                                                                                            \
    X(Rollout, "rollout")                                                                                              \
    X(Package, "package")                                                                                              \
    X(AfterDownload, "after-download")                                                                                 \
    X(Installer, "installer")                                                                                          \
    X(File, "file")                                                                                                    \
    X(Publisher, "publisher")
