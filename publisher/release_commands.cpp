#include "commands.h"

#include "package/kept_name.h"
#include "key_files.h"
#include "package_file.h"
#include "record/record_writer.h"
#include "record/release_expiry.h"
#include "record/release_product.h"
#include "record/signed_release.h"
#include "release_record.h"
#include "signed_release_check.h"
#include "small_file.h"
#include "temporary_path.h"
#include "text/hex.h"
#include "tool_io.h"
#include "utc_clock.h"
#include "win32_holders.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Option(const Invocation& invocation, const wchar_t* name)
{
    const auto found = invocation.options.find(name);
    return found == invocation.options.end() ? std::string() : Utf8(found->second);
}

std::wstring WideOption(const Invocation& invocation, const wchar_t* name)
{
    const auto found = invocation.options.find(name);
    return found == invocation.options.end() ? std::wstring() : found->second;
}

RecordRequest RequestFrom(const Invocation& invocation)
{
    RecordRequest request;
    request.version = Option(invocation, L"--version");
    request.url = Option(invocation, L"--url");
    request.packagePath = WideOption(invocation, L"--package");
    request.privateKeyPath = WideOption(invocation, L"--private-key");
    request.passPath = WideOption(invocation, L"--pass-file");
    request.expires = Option(invocation, L"--expires");
    request.noExpiry = invocation.options.count(L"--no-expiry") != 0;
    request.sequence = Option(invocation, L"--sequence");
    request.product = Option(invocation, L"--product");
    request.rollout.percent = Option(invocation, L"--rollout");
    request.rollout.fallbackVersion = Option(invocation, L"--fallback-version");
    request.rollout.fallbackUrl = Option(invocation, L"--fallback-url");
    request.rollout.fallbackSize = Option(invocation, L"--fallback-size");
    request.rollout.fallbackSha256 = Option(invocation, L"--fallback-sha256");
    const auto mirrors = invocation.repeated.find(L"--mirror");
    if (mirrors != invocation.repeated.end()) {
        for (const std::wstring& mirror : mirrors->second)
            request.mirrors.push_back(Utf8(mirror));
    }
    const auto fallbackMirrors = invocation.repeated.find(L"--fallback-mirror");
    if (fallbackMirrors != invocation.repeated.end()) {
        for (const std::wstring& mirror : fallbackMirrors->second)
            request.rollout.fallbackMirrors.push_back(Utf8(mirror));
    }
    return request;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Whether the file at `path` holds the package the record names.
bool SamePackage(const std::wstring& path, const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    if (ParseVersionRecord(record.data(), record.size(), info).failed())
        return false;
    FileFacts facts;
    return !MeasurePackageFile(path, info.package, facts).failed();
}

// Puts the package at `destination` through a temporary copy that takes the
// name only once it is whole and checked. An existing file there is kept
// when it is the same package and refused otherwise: players mid-update and
// caches may hold the published one.
ToolFailure PlacePackage(const std::wstring& package, const std::wstring& destination, const std::string& record)
{
    if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (SamePackage(destination, record))
            return ToolFailure{};
        return About(destination, Fail(Reason::PackageTaken));
    }
    const std::wstring temporary = TemporaryPathFor(destination);
    Failure failure;
    if (!CopyFileW(package.c_str(), temporary.c_str(), FALSE))
        failure = Fail(Reason::PackageNotCopied, GetLastError());
    else if (!SamePackage(temporary, record))
        failure = Fail(Reason::CopyDiffers);
    else if (!MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
        failure = Fail(Reason::FileNotRenamed, GetLastError());
    if (failure.failed())
        DeleteFileW(temporary.c_str());
    return About(temporary, failure);
}

// What the record already published says of its sequence, and, for a
// rollout, of the releases it names.
struct PublishedSequence {
    uint64_t sequence;  // 0: none
    bool trusted;       // the number may be built on
    Failure why;        // why not, when not
    bool present;       // there is a record
    VersionInfo info;   // what it reads as
};

// Reads the published record at `recordPath`, if any. Signed with `key`, the
// record must verify under that key, for `product`, before its number is
// built on (its expiry does not matter): anyone who can write the web root
// could otherwise plant a number near the largest, and every later record
// would be signed above it, out of players' reach. Unsigned, its number is
// taken as it reads.
ToolFailure ReadPublishedSequence(const std::wstring& recordPath, const P256PrivateKey* key,
                                  const std::string& product, PublishedSequence& published)
{
    published.sequence = 0;
    published.trusted = true;
    published.why = kSuccess;
    published.present = GetFileAttributesW(recordPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    VersionInfo& info = published.info;
    ClearVersionInfo(info);
    if (!published.present)
        return ToolFailure{};
    std::string record;
    const Failure unread = ReadSmallFile(recordPath.c_str(), record);
    if (unread.failed())
        return About(recordPath, unread);
    Failure failure = ParseVersionRecord(record.data(), record.size(), info);
    if (key != nullptr && !failure.failed()) {
        const std::string keyText = WritePublicKeyPem(key->publicKey);
        failure = VerifySignedRelease(keyText.data(), keyText.size(), product, info);
        // A record from before products were stamped is still this
        // publisher's own; another product's is not this game's number.
        if (failure.reason == Reason::RecordProductMissing)
            failure = kSuccess;
    }
    if (!failure.failed() && info.signature.sequenceNamed && info.signature.sequenceMalformed)
        failure = Fail(Reason::SequenceMalformed);
    published.trusted = !failure.failed();
    published.why = failure;
    if (published.trusted && info.signature.sequenceNamed)
        published.sequence = info.signature.sequence;
    return ToolFailure{};
}

// The release sequence for a new record: by default above the published
// record's and at least the clock's seconds since 1970 (NextReleaseSequence),
// or `requested` when given, which must then be above a published number
// that can be trusted. Players keep the highest sequence they accepted and
// refuse anything lower, so a number not above the published one would reach
// nobody who has it.
ToolFailure NextSequence(const std::wstring& recordPath, const PublishedSequence& published, std::string& requested)
{
    const uint64_t now = EpochSeconds(CurrentUtcTime());
    if (requested.empty()) {
        if (!published.trusted) {
            if (published.why.reason == Reason::RecordValueTooLong ||
                published.why.reason == Reason::VersionControlByte || published.why.reason == Reason::SequenceMalformed)
                return About(recordPath, Fail(Reason::PublishedSequenceUnreadable));
            return About(recordPath, Fail(Reason::PublishedRecordUnverified,
                                          static_cast<uint64_t>(published.why.reason), now));
        }
        uint64_t next = 0;
        const Failure failure = NextReleaseSequence(published.sequence, now, next);
        if (failure.failed())
            return About(recordPath, failure);
        requested = std::to_string(next);
        return ToolFailure{};
    }
    uint64_t sequence = 0;
    const Failure failure = ReadSequenceOption(requested, sequence);
    if (failure.failed())
        return About("--sequence " + requested, failure);
    if (published.trusted && sequence <= published.sequence)
        return About("--sequence " + requested, Fail(Reason::SequenceNotAbove, published.sequence));
    return ToolFailure{};
}

// A release a published record names: the latest, or a rollout's fallback,
// with the further places of its package.
struct PublishedRelease {
    const char* version;
    const char* url;
    const PackageCheck* package;
    const char (*mirrors)[kLauncherUrlFieldSize];  // kMostPackageMirrors of them, empty when unnamed
};

PublishedRelease LatestOf(const VersionInfo& info)
{
    return {info.latestVersion, info.remoteLatestLauncherUrl, &info.package, info.mirrors};
}

PublishedRelease FallbackOf(const VersionInfo& info)
{
    const FallbackRelease& fallback = info.rollout.fallback;
    return {fallback.version, fallback.url, &fallback.package, fallback.mirrors};
}

// The named ones among a release's mirrors, in key order.
std::vector<std::string> MirrorsOf(const PublishedRelease& release)
{
    std::vector<std::string> mirrors;
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        if (release.mirrors[i][0] != '\0')
            mirrors.push_back(release.mirrors[i]);
    }
    return mirrors;
}

// Whether a rollout can go on from the published record: one this
// publisher's key vouches for (anyone who can write the web root could
// otherwise have a release of theirs signed in as the fallback), naming its
// packages' sizes and SHA-256 (and its fallback's, when it names one).
ToolFailure CheckReleasesUsable(const std::wstring& recordPath, const PublishedSequence& published)
{
    if (!published.trusted && GroupOf(published.why.reason) == ReasonGroup::Record)
        return About(recordPath, Fail(Reason::PublishedReleaseUnreadable));
    if (!published.trusted)
        return About(recordPath, Fail(Reason::PublishedReleaseUnverified, static_cast<uint64_t>(published.why.reason)));
    const VersionInfo& info = published.info;
    const PackageCheck& package = info.package;
    const FallbackRelease& fallback = info.rollout.fallback;
    const bool usable = info.latestVersion[0] != '\0' && info.remoteLatestLauncherUrl[0] != '\0' &&
                        !package.malformed && package.sizeNamed && package.sha256Named &&
                        (fallback.version[0] == '\0' || (fallback.package.sizeNamed && fallback.package.sha256Named));
    if (!usable)
        return About(recordPath, Fail(Reason::PublishedReleaseUnreadable));
    return ToolFailure{};
}

// `release` as the fallback of a rollout to `percent`, served from where it
// was: its mirrors hold its package still.
RolloutRequest FallbackRequest(const std::string& percent, const PublishedRelease& release)
{
    return RolloutRequest{percent,
                          release.version,
                          release.url,
                          std::to_string(release.package->size),
                          HexLower(release.package->sha256, kSha256Size),
                          MirrorsOf(release)};
}

// A release a rollout goes on naming must be there for its players: when
// its URL is a path of the kind publish lays out (plain names from "/" on),
// the file at that path in `www` must be the package the record names. A
// URL elsewhere (a CDN, the server's own layout) cannot be looked at here.
ToolFailure CheckPackageInFolder(const std::wstring& www, const PublishedRelease& release)
{
    const std::string url = release.url;
    if (url.empty() || url[0] != '/')
        return ToolFailure{};
    std::wstring path = www;
    for (size_t at = 1; at <= url.size();) {
        const size_t slash = std::min(url.find('/', at), url.size());
        const std::string segment = url.substr(at, slash - at);
        if (!IsPlainPathSegment(segment))
            return ToolFailure{};
        path += L"\\" + std::wstring(segment.begin(), segment.end());
        at = slash + 1;
    }
    FileFacts facts;
    const Failure failure = MeasurePackageFile(path, *release.package, facts);
    if (failure.failed())
        return About("the package of " + std::string(release.version) + " at " + Utf8(path), failure);
    return ToolFailure{};
}

// The rollout a publish into `www` writes, into `request.rollout`. The same
// release published again (to renew its expiry, say) keeps its rollout, at
// `percent` when given; a new release to `percent` replaces the published
// one, which becomes the fallback, its package staying in place. A halted
// rollout's fallback stays the fallback: the halted release is dropped. A
// rollout in progress is never replaced, with a rollout or without:
// whether its release is good is not known yet, and a scheduled re-signing
// still naming the release before it would otherwise take the players
// inside the stage back.
ToolFailure PlanPublishedRollout(const std::wstring& www, const std::wstring& recordPath,
                                 const PublishedSequence& published, const std::string percent, RecordRequest& request)
{
    const VersionInfo& info = published.info;
    const RolloutInfo& rollout = info.rollout;
    const bool sameRelease = published.present && request.version == info.latestVersion;
    const bool inProgress = rollout.named && rollout.percent > 0 && rollout.percent < kWholeRollout;
    if (!sameRelease && published.trusted && inProgress)
        return About(recordPath, Fail(Reason::RolloutInProgress, rollout.percent));
    if (percent.empty() && !(sameRelease && rollout.named)) {
        request.rollout = RolloutRequest{};
        return ToolFailure{};
    }
    if (!published.present)
        return About(www, Fail(Reason::NoFallbackRelease));
    const ToolFailure refused = CheckReleasesUsable(recordPath, published);
    if (refused.failed())
        return refused;
    if (sameRelease) {
        if (!rollout.named)
            return About(recordPath, Fail(Reason::NoFallbackRelease));
        const std::string share = percent.empty() ? std::to_string(rollout.percent) : percent;
        if (rollout.fallback.version[0] == '\0') {
            request.rollout = RolloutRequest{share, "", "", "", "", {}};
            return ToolFailure{};
        }
        request.rollout = FallbackRequest(share, FallbackOf(info));
        return CheckPackageInFolder(www, FallbackOf(info));
    }
    const PublishedRelease fallback = rollout.named && rollout.percent == 0 ? FallbackOf(info) : LatestOf(info);
    request.rollout = FallbackRequest(percent, fallback);
    return CheckPackageInFolder(www, fallback);
}

// " to 10 % of the players (the others get 1.0.4)", or nothing without a
// rollout.
std::string RolloutWords(const RolloutInfo& rollout)
{
    if (!rollout.named)
        return std::string();
    std::string words = " to " + std::to_string(rollout.percent) + " % of the players";
    const std::string fallback = rollout.fallback.version;
    if (!fallback.empty())
        words += rollout.percent < kWholeRollout ? " (the others get " + fallback + ")"
                                                 : " (" + fallback + " kept as the fallback, for a halt)";
    return words;
}

// What verify says of a record's rollout.
std::string RolloutReport(const RolloutInfo& rollout)
{
    if (!rollout.named)
        return "no rollout";
    std::string report = "rollout " + std::to_string(rollout.percent) + " %";
    const FallbackRelease& fallback = rollout.fallback;
    if (fallback.version[0] != '\0')
        report += std::string(", fallback ") + fallback.version + " from " + fallback.url;
    return report;
}

// The rollout of a record the tool has just made (and read back).
RolloutInfo RolloutOf(const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    ParseVersionRecord(record.data(), record.size(), info);
    return info.rollout;
}

}  // namespace

int RunRecord(const Invocation& invocation)
{
    const RecordRequest request = RequestFrom(invocation);
    bool signing = false;
    P256PrivateKey key;
    ToolFailure failure = LoadSigningKey(request, signing, key);
    std::string record;
    if (!failure.failed())
        failure = MakeRecord(request, signing ? &key : nullptr, record);
    SecureZeroMemory(&key, sizeof key);
    if (failure.failed())
        return PrintFailure(failure);
    PrintOut(record);
    return 0;
}

int RunPublish(const Invocation& invocation)
{
    const std::wstring& www = invocation.arguments[0];
    RecordRequest request = RequestFrom(invocation);
    const std::wstring fileName = FileNameOf(request.packagePath);
    // The version and the file name become a path segment each: on the
    // server's disk, copied there from any PC, and in the request line, where
    // they must need no escaping.
    const std::string version = "the version \"" + request.version + "\"";
    const std::string file = "the package's file name \"" + Utf8(fileName) + "\"";
    Failure failure = CheckKeptName(request.version);
    if (failure.failed())
        return PrintFailure(About(version, failure));
    failure = CheckKeptName(Utf8(fileName));
    if (failure.failed())
        return PrintFailure(About(file, failure));
    if (!IsPlainPathSegment(request.version))
        return PrintFailure(About(version, Fail(Reason::VersionNotPlain)));
    if (!IsPlainPathSegment(Utf8(fileName)))
        return PrintFailure(About(file, Fail(Reason::FileNameNotPlain)));
    request.url = "/launcher/" + request.version + "/" + Utf8(fileName);
    const std::wstring recordPath = www + L"\\remoteLauncherVersion.config";
    bool signing = false;
    P256PrivateKey key;
    PublishedSequence published;
    std::string record;
    ToolFailure refused = LoadSigningKey(request, signing, key);
    if (!refused.failed())
        refused = ReadPublishedSequence(recordPath, signing ? &key : nullptr, request.product, published);
    if (!refused.failed())
        refused = NextSequence(recordPath, published, request.sequence);
    if (!refused.failed())
        refused = PlanPublishedRollout(www, recordPath, published, request.rollout.percent, request);
    if (!refused.failed())
        refused = MakeRecord(request, signing ? &key : nullptr, record);
    SecureZeroMemory(&key, sizeof key);
    if (refused.failed())
        return PrintFailure(refused);

    const std::wstring folder = www + L"\\launcher\\" + invocation.options.at(L"--version");
    const std::wstring destination = folder + L"\\" + fileName;
    for (const std::wstring& needed : {www, www + L"\\launcher", folder}) {
        failure = EnsureFolder(needed);
        if (failure.failed())
            return PrintFailure(About(needed, failure));
    }
    // The package first: a record must never name a path that is not there.
    refused = PlacePackage(request.packagePath, destination, record);
    if (refused.failed())
        return PrintFailure(refused);
    failure = ReplaceSmallFile(recordPath, record);
    if (failure.failed())
        return PrintFailure(About(recordPath, failure));
    PrintOut("published " + request.version + RolloutWords(RolloutOf(record)) + ": the package as " +
             Utf8(destination) + ", the record as " + Utf8(recordPath) + ":\n" + record);
    return 0;
}

int RunRollout(const Invocation& invocation)
{
    const std::wstring& www = invocation.arguments[0];
    const std::string percent = Utf8(invocation.arguments[1]);
    uint64_t share = 0;
    if (!ParseRolloutPercent(percent.data(), percent.size(), share))
        return PrintFailure(About("the rollout " + percent, Fail(Reason::RolloutOptionMalformed)));
    const std::wstring recordPath = www + L"\\remoteLauncherVersion.config";
    RecordRequest request = RequestFrom(invocation);
    bool signing = false;
    P256PrivateKey key;
    PublishedSequence published;
    ToolFailure refused = LoadSigningKey(request, signing, key);
    // Any product verifies here: the record keeps the one it names.
    if (!refused.failed())
        refused = ReadPublishedSequence(recordPath, signing ? &key : nullptr, std::string(), published);
    const VersionInfo& info = published.info;
    if (!refused.failed() && !published.present)
        refused = About(www, Fail(Reason::NoFallbackRelease));
    if (!refused.failed())
        refused = CheckReleasesUsable(recordPath, published);
    if (!refused.failed() && (!info.rollout.named || info.rollout.fallback.version[0] == '\0'))
        refused = About(recordPath, Fail(Reason::NoFallbackRelease));
    // Left unsigned, the record would be refused by every Renewer that
    // carries a key: the game stops for all of them, not only the stage.
    if (!refused.failed() && info.signature.signatureNamed && !signing)
        refused = About(recordPath, Fail(Reason::SigningKeyNeeded));
    // Both packages must still be where the record names them.
    if (!refused.failed())
        refused = CheckPackageInFolder(www, LatestOf(info));
    if (!refused.failed())
        refused = CheckPackageInFolder(www, FallbackOf(info));
    std::string record;
    if (!refused.failed()) {
        request.version = info.latestVersion;
        request.url = info.remoteLatestLauncherUrl;
        request.package.size = info.package.size;
        std::memcpy(request.package.sha256, info.package.sha256, sizeof request.package.sha256);
        request.product = info.signature.productNamed ? info.signature.product : "";
        request.rollout = FallbackRequest(percent, FallbackOf(info));
        // The places of both packages stay as published: a rollout changes
        // only who gets which release.
        request.mirrors = MirrorsOf(LatestOf(info));
        refused = NextSequence(recordPath, published, request.sequence);
    }
    if (!refused.failed())
        refused = MakeRecord(request, signing ? &key : nullptr, record);
    SecureZeroMemory(&key, sizeof key);
    if (refused.failed())
        return PrintFailure(refused);
    const Failure failure = ReplaceSmallFile(recordPath, record);
    if (failure.failed())
        return PrintFailure(About(recordPath, failure));
    PrintOut("rolled " + request.version + " out" + RolloutWords(RolloutOf(record)) + ", the record as " +
             Utf8(recordPath) + ":\n" + record);
    return 0;
}

namespace {

// "in 3 days and 4 hours", "in 52 minutes"
std::string Remaining(uint64_t seconds)
{
    const uint64_t days = seconds / 86400;
    const uint64_t hours = seconds / 3600 % 24;
    if (days > 0)
        return std::to_string(days) + (days == 1 ? " day" : " days") + " and " + std::to_string(hours) +
               (hours == 1 ? " hour" : " hours");
    if (hours > 0)
        return std::to_string(hours) + (hours == 1 ? " hour" : " hours");
    const uint64_t minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

int RunVerify(const Invocation& invocation)
{
    const std::wstring keyPath = WideOption(invocation, L"--public-key");
    const std::string product = Option(invocation, L"--product");
    if (!product.empty() && !IsProductId(product))
        return PrintFailure(About("--product " + product, Fail(Reason::ProductOptionMalformed, kProductIdMost)));
    std::vector<P256PublicKey> keys;
    std::string keyText;
    Failure failure = ReadPublicKeyFile(keyPath, keys, keyText);
    if (failure.failed())
        return PrintFailure(About(keyPath, failure));
    std::string record;
    failure = ReadSmallFile(invocation.arguments[0].c_str(), record);
    if (failure.failed())
        return PrintFailure(About(invocation.arguments[0], failure));

    VersionInfo info;
    ClearVersionInfo(info);
    failure = ParseVersionRecord(record.data(), record.size(), info);
    size_t verifiedBy = 0;
    const UtcTime now = CurrentUtcTime();
    if (!failure.failed())
        failure = CheckSignedRelease(keyText.data(), keyText.size(), product, info, now, &verifiedBy);
    if (failure.failed())
        return PrintFailure(About("the record does not verify", failure));
    const ReleaseSignature& signature = info.signature;
    std::string report = "the record verifies: signed by key " + std::to_string(verifiedBy) + " of " +
                         std::to_string(keys.size()) + " in " + Utf8(keyPath) + "; latestVersion=" +
                         info.latestVersion + ", remoteLatestLauncherUrl=" + info.remoteLatestLauncherUrl + ", " +
                         (signature.expiresNamed ? std::string("good until ") + signature.expires
                                                 : std::string("no expiry")) +
                         ", " +
                         (signature.sequenceNamed ? "sequence " + std::to_string(signature.sequence)
                                                  : std::string("no sequence")) +
                         ", " +
                         (signature.productNamed ? std::string("product ") + signature.product
                                                 : std::string("no product")) +
                         ", " + RolloutReport(info.rollout) + "\n";

    if (invocation.arguments.size() == 2) {
        const std::wstring& package = invocation.arguments[1];
        FileFacts facts;
        failure = MeasurePackageFile(package, info.package, facts);
        if (failure.failed()) {
            PrintOut(report);
            return PrintFailure(About("the package " + Utf8(package) + " does not match the record", failure));
        }
        report += "the package " + Utf8(package) + " matches the record's size and SHA-256\n";
    }
    PrintOut(report);
    // After it expires, players get no update from it (they still start the
    // launcher they have): the publisher must sign the next in time.
    const uint64_t left = signature.expiresNamed ? SecondsLeft(signature.expiresAt, now) : UINT64_MAX;
    if (left < kExpiryWarningSeconds)
        PrintError("warning: the record expires in " + Remaining(left) + ", at " + signature.expires +
                   "; after that players get no update from it: publish it again before then");
    return 0;
}
