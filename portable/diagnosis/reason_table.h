#pragma once
// Every reason a failure can have, one row each, grouped by the stage of the
// work where it arises and ordered as the work runs. The `Reason` enum,
// `ReasonName`, the group of each reason and the README's list of reasons are
// all made from or checked against these rows, so a new reason is one new
// row (and its explanation in failure.cpp, which a unit test demands).
//
// X(enum name, stable name, group, what the numbers a and b mean)
//
// The stable names appear in the debug output and scripts match them: never
// change one. The explanations that go with them live in failure.cpp,
// because most of them are built around the numbers.
#define RENEWER_REASONS(X)                                                                                            \
    X(None, "none", None, "")                                                                                         \
    /* One update at a time per game folder. */                                                                       \
    X(RenewerRunning, "renewer-running", Lock, "")                                                                    \
    X(InstallerRunning, "installer-running", Lock, "")                                                                \
    /* The player's own launcher. */                                                                                  \
    X(LauncherRunning, "launcher-running", Launcher, "")                                                              \
    X(LauncherStartFailed, "launcher-start-failed", Launcher, "a = Win32 error of the start")                         \
    /* config.dat: where the record is. */                                                                            \
    X(ConfigUnusable, "config-unusable", Config, "")                                                                  \
    X(RecordUrlMalformed, "record-url-malformed", Config, "a = the most characters a record URL holds")               \
    /* Reaching the server. */                                                                                        \
    X(WinsockUnavailable, "winsock-unavailable", Connection, "a = Winsock error")                                     \
    X(HostNotFound, "host-not-found", Connection, "a = Winsock error")                                                \
    X(SocketFailed, "socket-failed", Connection, "a = Winsock error")                                                 \
    X(ConnectFailed, "connect-failed", Connection, "a = Winsock error (10061: refused)")                              \
    X(ConnectTimedOut, "connect-timed-out", Connection, "a = milliseconds waited")                                    \
    X(SendFailed, "send-failed", Connection, "a = Winsock error")                                                     \
    X(WinHttpUnavailable, "winhttp-unavailable", Connection, "a = Win32 error: winhttp.dll or a function is missing") \
    X(WinHttpConnectFailed, "winhttp-connect-failed", Connection,                                                     \
      "a = WinHTTP error: no connection (name, refusal, reset before the reply)")                                     \
    X(CertificateRejected, "certificate-rejected", Connection,                                                        \
      "a = WinHTTP error, b = WinHTTP's certificate failure flags (0: none given)")                                   \
    /* The reply: its head, its body and how it arrives. */                                                           \
    X(ClosedBeforeHead, "closed-before-head", Reply, "")                                                              \
    X(HeadTooLarge, "head-too-large", Reply, "a = bytes received without the head's end")                             \
    X(MalformedHead, "malformed-head", Reply, "")                                                                     \
    X(StatusRefused, "http-status", Reply, "a = HTTP status")                                                         \
    X(ServerBusy, "server-busy", Reply,                                                                               \
      "a = HTTP status (502, 503, 504, 429), b = Retry-After in ms or kNoRetryAfter")                                 \
    X(TooManyRedirects, "too-many-redirects", Reply, "a = redirects followed")                                        \
    X(RedirectToHttp, "redirect-to-http", Reply, "")                                                                  \
    X(RedirectUnusable, "redirect-unusable", Reply, "")                                                               \
    X(TransferCodingRefused, "transfer-coding", Reply, "")                                                            \
    X(ContentCodingRefused, "content-coding", Reply, "")                                                              \
    X(RangeRefused, "range-refused", Reply, "a = HTTP status of the answer to a range request")                       \
    X(WholeBodyExpected, "whole-body-expected", Reply, "a = the byte a continued body begins at")                     \
    X(LengthOverCap, "length-over-cap", Reply, "a = announced or named length, b = cap")                              \
    X(LengthDisagrees, "length-disagrees", Reply, "a = Content-Length, b = the size the record names")                \
    X(BodyOverCap, "body-over-cap", Reply, "a = cap")                                                                 \
    X(BodyPastNamedSize, "body-past-named-size", Reply, "a = the size the record names")                              \
    X(ReceiveTimedOut, "receive-timed-out", Reply, "a = milliseconds without data")                                   \
    X(HeadTooSlow, "head-too-slow", Reply, "a = milliseconds the head was given from the request on")                 \
    X(RecordTooSlow, "record-too-slow", Reply, "a = milliseconds the record's body was given from its head on")       \
    X(SpeedTooLow, "speed-too-low", Reply, "a = bytes in the last window, b = the window in milliseconds")            \
    X(ReceiveFailed, "receive-failed", Reply, "a = Winsock error")                                                    \
    X(WinHttpReceiveFailed, "winhttp-receive-failed", Reply,                                                          \
      "a = WinHTTP error: the connection failed after the request went out")                                          \
    X(WinHttpFailed, "winhttp-failed", Reply, "a = WinHTTP error of any other kind")                                  \
    X(ConnectionReset, "connection-reset", Reply, "")                                                                 \
    X(ClosedShort, "closed-short", Reply, "a = bytes received, b = bytes expected")                                   \
    X(OutOfMemory, "out-of-memory", Reply, "")                                                                        \
    /* The record's values. */                                                                                        \
    X(RecordValueTooLong, "record-value-too-long", Record, "a = the value's length, b = the most its field holds")    \
    X(VersionControlByte, "version-control-byte", Record, "a = the byte, b = its offset in latestVersion")            \
    X(PackageKeyMalformed, "package-key-malformed", Record, "")                                                       \
    /* A signed record: Renewer.exe carries public keys. */                                                           \
    X(PublicKeyUnusable, "public-key-unusable", Signature,                                                            \
      "a = the PEM block that is not a P-256 public key (0: none at all), b = NTSTATUS")                              \
    X(CryptoFailed, "crypto-failed", Signature, "a = NTSTATUS of the CNG call")                                       \
    X(SignedKeyMissing, "signed-key-missing", Signature, "a = which key, a SignedKey value")                          \
    X(SignatureMissing, "signature-missing", Signature, "")                                                           \
    X(SignatureMalformed, "signature-malformed", Signature, "")                                                       \
    X(ExpiryMalformed, "expiry-malformed", Signature, "")                                                             \
    X(SequenceMalformed, "sequence-malformed", Signature, "")                                                         \
    X(SignatureInvalid, "signature-invalid", Signature, "a = how many keys were tried")                               \
    X(RecordExpired, "record-expired", Signature, "a = the expiry, b = the clock, both as YYYYMMDDhhmmss")            \
    X(RecordRolledBack, "record-rolled-back", Signature, "a = the record's sequence, b = the kept one")               \
    X(RecordSequenceMissing, "record-sequence-missing", Signature, "a = the kept sequence")                           \
    X(KeptSequenceUnusable, "kept-sequence-unusable", Signature, "")                                                  \
    X(SequenceKeepFailed, "sequence-keep-failed", Signature, "a = Win32 error")                                       \
    /* What the record asks for. */                                                                                   \
    X(NothingToFetch, "nothing-to-fetch", Package, "")                                                                \
    X(UrlMalformed, "url-malformed", Package, "")                                                                     \
    X(UrlSchemeUnsupported, "url-scheme-unsupported", Package, "")                                                    \
    /* Storing and checking the package. */                                                                           \
    X(ScratchFileFailed, "scratch-file-failed", Package, "a = Win32 error")                                           \
    X(ScratchWriteFailed, "scratch-write-failed", Package, "a = Win32 error")                                         \
    X(ScratchReadFailed, "scratch-read-failed", Package, "a = Win32 error")                                           \
    X(ScratchLengthDiffers, "scratch-length-differs", Package,                                                        \
      "a = the scratch file's length, b = the length expected")                                                       \
    X(PackageEmpty, "package-empty", Package, "")                                                                     \
    X(PackageNotExecutable, "package-not-executable", Package, "")                                                    \
    X(PackageSizeMismatch, "package-size-mismatch", Package, "a = bytes received, b = the size the record names")     \
    X(HashUnavailable, "hash-unavailable", Package, "a = Win32 error or NTSTATUS")                                    \
    X(PackageHashMismatch, "package-hash-mismatch", Package, "")                                                      \
    X(PackageRenameFailed, "package-rename-failed", Package, "a = Win32 error")                                       \
    /* After the download. */                                                                                         \
    X(InstallerStartFailed, "installer-start-failed", AfterDownload, "a = Win32 error of the start")                  \
    X(VersionWriteFailed, "version-write-failed", AfterDownload, "")                                                  \
    /* Installer running the package. */                                                                              \
    X(PackageMissing, "package-missing", Installer, "a = Win32 error of the open")                                    \
    X(PackageStartFailed, "package-start-failed", Installer, "a = Win32 error of the start")                          \
    X(PackageBlocked, "package-blocked", Installer,                                                                   \
      "a = Win32 error: security software blocked or removed the package")                                            \
    /* Small files read and written whole, by every program. */                                                       \
    X(FileUnreadable, "file-unreadable", File, "a = Win32 error")                                                     \
    X(FileTooLarge, "file-too-large", File, "a = its size, b = the most a small file holds")                          \
    X(FileExists, "file-exists", File, "")                                                                            \
    X(FileNotCreated, "file-not-created", File, "a = Win32 error")                                                    \
    X(FileNotWritten, "file-not-written", File, "a = Win32 error")                                                    \
    X(FileNotRenamed, "file-not-renamed", File, "a = Win32 error")                                                    \
    X(FileNotDeleted, "file-not-deleted", File, "a = Win32 error")                                                    \
    X(FolderNotCreated, "folder-not-created", File, "a = Win32 error")                                                \
    X(NotAFolder, "not-a-folder", File, "")                                                                           \
    /* The publisher tool: values a record cannot carry. */                                                           \
    X(VersionEmpty, "version-empty", Publisher, "")                                                                   \
    X(VersionTooLong, "version-too-long", Publisher, "a = its characters, b = the most a record carries")             \
    X(VersionNotPrintable, "version-not-printable", Publisher, "")                                                    \
    X(PathEmpty, "path-empty", Publisher, "")                                                                         \
    X(PathTooLong, "path-too-long", Publisher, "a = its characters, b = the most a record carries")                   \
    X(PathNotPrintable, "path-not-printable", Publisher, "")                                                          \
    X(PathNotRooted, "path-not-rooted", Publisher, "")                                                                \
    X(UrlNotFetched, "url-not-fetched", Publisher, "a = the reason Renewer would refuse it for")                      \
    X(ExpiryUnwritable, "expiry-unwritable", Publisher, "")                                                           \
    X(SequenceTooLarge, "sequence-too-large", Publisher, "a = the largest sequence")                                  \
    /* Making and publishing a record: its sequence, the package's place and names. */                                \
    X(SequenceOptionMalformed, "sequence-option-malformed", Publisher, "a = the largest sequence")                    \
    X(ExpiryPassed, "expiry-passed", Publisher, "")                                                                   \
    X(RecordNotReadBack, "record-not-read-back", Publisher, "")                                                       \
    X(PublishedSequenceUnreadable, "published-sequence-unreadable", Publisher, "")                                    \
    X(PublishedSequenceHighest, "published-sequence-highest", Publisher, "a = the published sequence")                \
    X(SequenceNotAbove, "sequence-not-above", Publisher, "a = the published sequence")                                \
    X(PackageTaken, "package-taken", Publisher, "")                                                                   \
    X(PackageNotCopied, "package-not-copied", Publisher, "a = Win32 error")                                           \
    X(CopyDiffers, "copy-differs", Publisher, "")                                                                     \
    X(NameEndsInDot, "name-ends-in-dot", Publisher, "")                                                               \
    X(NameEndsInBlank, "name-ends-in-blank", Publisher, "")                                                           \
    X(NameIsDevice, "name-is-device", Publisher, "a = which device, as KeptDeviceName numbers them")                  \
    X(VersionNotPlain, "version-not-plain", Publisher, "")                                                            \
    X(FileNameNotPlain, "file-name-not-plain", Publisher, "")                                                         \
    /* The publisher's keys. */                                                                                       \
    X(KeyPairMismatch, "key-pair-mismatch", Publisher, "")                                                            \
    X(PrivateKeyNotPem, "private-key-not-pem", Publisher, "")                                                         \
    X(PrivateKeyEncrypted, "private-key-encrypted", Publisher, "")                                                    \
    X(PrivateKeyOldForm, "private-key-old-form", Publisher, "")                                                       \
    X(PrivateKeyIsPublic, "private-key-is-public", Publisher, "")                                                     \
    X(PrivateKeyOtherBlock, "private-key-other-block", Publisher, "")                                                 \
    X(PrivateKeyNotP256, "private-key-not-p256", Publisher, "")                                                       \
    X(PrivateKeyWithoutPublic, "private-key-without-public", Publisher, "")                                           \
    X(PublicKeyFileHoldsPrivate, "public-key-file-holds-private", Publisher, "")                                      \
    X(PublicKeyFileUnusable, "public-key-file-unusable", Publisher,                                                   \
      "a = the PEM block that is not a P-256 public key (0: none at all), b = NTSTATUS")                              \
    /* Stamping the public keys into Renewer.exe. */                                                                  \
    X(ProgramSigned, "program-signed", Publisher, "")                                                                 \
    X(NotAProgram, "not-a-program", Publisher, "")                                                                    \
    X(ResourceNotWritten, "resource-not-written", Publisher, "a = Win32 error")                                       \
    X(ChecksumNotWritten, "checksum-not-written", Publisher, "a = Win32 error")                                       \
    X(ResourceNotReadBack, "resource-not-read-back", Publisher, "a = Win32 error")                                    \
    X(ResourceMissing, "resource-missing", Publisher, "")                                                             \
    X(ResourceDiffers, "resource-differs", Publisher, "")                                                             \
    /* config.dat as the config command writes it. */                                                                 \
    X(OptionBlank, "option-blank", Publisher, "")                                                                     \
    X(RecordUrlNotUrl, "record-url-not-url", Publisher, "")                                                           \
    X(RecordUrlRefused, "record-url-refused", Publisher, "a = the most characters a record URL holds")                \
    X(PortOptionMalformed, "port-option-malformed", Publisher, "")                                                    \
    X(HostOptionMalformed, "host-option-malformed", Publisher, "")                                                    \
    X(HostOptionIsUrl, "host-option-is-url", Publisher, "")                                                           \
    X(HostOptionRefused, "host-option-refused", Publisher, "a = the most characters a host holds")

// The groups in the order the work meets them; the README's list follows it.
#define RENEWER_REASON_GROUPS(X)                                                                                      \
    X(None, "none")                                                                                                   \
    X(Lock, "lock")                                                                                                   \
    X(Launcher, "launcher")                                                                                           \
    X(Config, "config")                                                                                               \
    X(Connection, "connection")                                                                                       \
    X(Reply, "reply")                                                                                                 \
    X(Record, "record")                                                                                               \
    X(Signature, "signature")                                                                                         \
    X(Package, "package")                                                                                             \
    X(AfterDownload, "after-download")                                                                                \
    X(Installer, "installer")                                                                                         \
    X(File, "file")                                                                                                   \
    X(Publisher, "publisher")
