/*
 * Checks the values a release tool is given, writes them as the version record's key=value lines,
 * and reads the written text back to confirm it says what was meant. CheckRecordFields and
 * CheckRolloutFields vet versions, package places, expiry, sequence, product and rollout before
 * WriteRecordText joins them in a fixed key order. RecordReadsBack then parses that text with
 * ParseVersionRecord and compares every field against what was written. On both sides an optional
 * field counts as absent when it is empty, or zero for the sequence.
 */
#include "record/record_writer.h"

#include "keys/der_signature.h"
#include "text/hex.h"
#include "record/package_url.h"
#include "record/release_product.h"
#include "text/utc_time.h"

#include <cstring>

/* The record the tool writes, one key a line, each line ended by LF:
       latestVersion=<version>
       remoteLatestLauncherUrl=<path, or absolute http(s) URL>
       remoteLatestLauncherSize=<decimal>
       remoteLatestLauncherSha256=<64 lower-case hex digits>
       remoteLatestLauncherExpires=<YYYY-MM-DDTHH:MM:SSZ>    when given
       remoteLatestLauncherSequence=<decimal>                when given
       remoteLatestLauncherProduct=<product id>              when given
       remoteLatestLauncherRollout=<0 to 100>                when given
       remoteFallbackLauncherVersion=<version>               these four when the rollout
       remoteFallbackLauncherUrl=<path, or absolute URL>     names a fallback
       remoteFallbackLauncherSize=<decimal>
       remoteFallbackLauncherSha256=<64 lower-case hex digits>
       remoteLatestLauncherMirrorN=<path or URL>             mirror N, for each given
       remoteLatestLauncherSignature=<base64>                when signed
   Renewer finds each key at its first occurrence anywhere in the text, so a
   value that holds another key's name followed by "=" could shadow that key;
   the tool therefore reads every record back with Renewer's parser before it
   hands it out. */

namespace {

bool IsPrintableAscii(const std::string& value)
{
    for (const char c : value) {
        // Only bytes 0x21 to 0x7E pass: a space or a control byte fails, and so does any byte from
        // 0x80 up where char is signed, since it is then negative.
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

// The three ways a value fails, as the field's own reasons.
struct ValueReasons {
    Reason empty, tooLong, notPrintable;
};

// The checks run in this order, so an empty value reports its empty reason rather than the
// not-printable one. tooLong carries the actual size and the most allowed.
Failure CheckValue(const std::string& value, size_t most, const ValueReasons& reasons)
{
    if (value.empty())
        return Fail(reasons.empty);
    if (value.size() > most)
        return Fail(reasons.tooLong, value.size(), most);
    if (!IsPrintableAscii(value))
        return Fail(reasons.notPrintable);
    return kSuccess;
}

// The product must be named in the parsed record exactly when one was given, and then parse well
// and match. An empty product expects no product key at all.
bool ProductReadsBack(const ReleaseFields& fields, const ReleaseSignature& signature)
{
    if (signature.productNamed != !fields.product.empty())
        return false;
    return !signature.productNamed || (!signature.productMalformed && fields.product == signature.product);
}

// A release's version, path and mirrors, the latest's or the fallback's.
Failure CheckReleaseValues(const std::string& version, const std::string& url, const std::vector<std::string>& mirrors)
{
    Failure failure = CheckValue(version, kLatestVersionFieldSize - 1,
                                 {Reason::VersionEmpty, Reason::VersionTooLong, Reason::VersionNotPrintable});
    if (failure.failed())
        return failure;
    failure = CheckPackagePlace(url);
    // Mirrors follow the same rules as the main place, and checking stops at the first failure.
    for (size_t i = 0; i < mirrors.size() && !failure.failed(); ++i)
        failure = CheckPackagePlace(mirrors[i]);
    return failure;
}

}  // namespace

Failure CheckPackagePlace(const std::string& place)
{
    // One less than the field size: the reading side holds these values in fixed char arrays
    // compared as C strings, as MirrorsReadBack shows.
    Failure failure = CheckValue(place, kLauncherUrlFieldSize - 1,
                                 {Reason::PathEmpty, Reason::PathTooLong, Reason::PathNotPrintable});
    if (failure.failed())
        return failure;
    if (place[0] != '/') {
        // Renewer takes anything that begins with a scheme for a URL.
        PackageLocation location;
        failure = ReadPackageLocation(place.data(), place.size(), location);
        if (failure.failed())
            return Fail(Reason::UrlNotFetched, static_cast<uint64_t>(failure.reason));
        if (!location.absolute)
            return Fail(Reason::PathNotRooted);
    }
    return kSuccess;
}

Failure CheckRecordFields(const ReleaseFields& fields)
{
    Failure failure = CheckReleaseValues(fields.version, fields.url, fields.mirrors);
    if (failure.failed())
        return failure;
    UtcTime expires;
    // An empty expiry means none is written; a given one must parse as a UTC time.
    if (!fields.expires.empty() && !ParseUtcTime(fields.expires.data(), fields.expires.size(), expires))
        return Fail(Reason::ExpiryUnwritable);
    if (fields.sequence > kMaxReleaseSequence)
        return Fail(Reason::SequenceTooLarge, kMaxReleaseSequence);
    if (!fields.product.empty() && !IsProductId(fields.product))
        return Fail(Reason::ProductOptionMalformed, kProductIdMost);
    return kSuccess;
}

Failure CheckRolloutFields(const RolloutFields& rollout, const std::string& release)
{
    if (!rollout.named)
        return kSuccess;
    if (rollout.percent > kWholeRollout)
        return Fail(Reason::RolloutOptionMalformed);
    // Without a fallback version, only a rollout of exactly kWholeRollout with no fallback mirrors
    // is complete. A smaller percent or any fallback mirror needs a fallback release, and the
    // fallback URL goes unchecked here.
    if (rollout.version.empty())
        return rollout.percent < kWholeRollout || !rollout.mirrors.empty() ? Fail(Reason::FallbackIncomplete)
                                                                          : kSuccess;
    Failure failure = CheckReleaseValues(rollout.version, rollout.url, rollout.mirrors);
    if (failure.failed())
        return failure;
    if (rollout.version == release)
        return Fail(Reason::FallbackSameVersion);
    return kSuccess;
}

// Accepts one segment of letters, digits, ".", "_", "+" and "-", but refuses an empty segment, "."
// and "..", which would change the folder once dot segments are resolved.
bool IsPlainPathSegment(const std::string& segment)
{
    if (segment.empty() || segment == "." || segment == "..")
        return false;
    for (const char c : segment) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '+' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::string WriteRecordText(const ReleaseFields& fields)
{
    // Values go in as given, with nothing escaped or checked, so they should have passed
    // CheckRecordFields and CheckRolloutFields first.
    std::string record = "latestVersion=" + fields.version + "\n";
    record += "remoteLatestLauncherUrl=" + fields.url + "\n";
    record += "remoteLatestLauncherSize=" + std::to_string(fields.size) + "\n";
    record += "remoteLatestLauncherSha256=" + HexLower(fields.sha256, sizeof fields.sha256) + "\n";
    if (!fields.expires.empty())
        record += "remoteLatestLauncherExpires=" + fields.expires + "\n";
    // A sequence of 0 is not written, and RecordReadsBack likewise expects no sequence key for it.
    if (fields.sequence != 0)
        record += "remoteLatestLauncherSequence=" + std::to_string(fields.sequence) + "\n";
    if (!fields.product.empty())
        record += "remoteLatestLauncherProduct=" + fields.product + "\n";
    const RolloutFields& rollout = fields.rollout;
    // A named rollout always writes its percent; the fallback's four lines follow only when it has
    // a version.
    if (rollout.named) {
        record += "remoteLatestLauncherRollout=" + std::to_string(rollout.percent) + "\n";
        if (!rollout.version.empty()) {
            record += "remoteFallbackLauncherVersion=" + rollout.version + "\n";
            record += "remoteFallbackLauncherUrl=" + rollout.url + "\n";
            record += "remoteFallbackLauncherSize=" + std::to_string(rollout.size) + "\n";
            record += "remoteFallbackLauncherSha256=" + HexLower(rollout.sha256, sizeof rollout.sha256) + "\n";
        }
    }
    // Mirror keys are numbered from 1, so mirrors[0] goes under PackageMirrorKey(1).
    for (size_t i = 0; i < fields.mirrors.size(); ++i)
        record += PackageMirrorKey(i + 1) + "=" + fields.mirrors[i] + "\n";
    // Fallback mirrors are written only with a fallback version, in line with CheckRolloutFields,
    // which refuses mirrors without one.
    if (rollout.named && !rollout.version.empty()) {
        for (size_t i = 0; i < rollout.mirrors.size(); ++i)
            record += FallbackMirrorKey(i + 1) + "=" + rollout.mirrors[i] + "\n";
    }
    if (!fields.signature.empty())
        record += "remoteLatestLauncherSignature=" + fields.signature + "\n";
    return record;
}

namespace {

// Renewer reads no fourth mirror.
bool MirrorsReadBack(const std::vector<std::string>& written, const char (&read)[kMostPackageMirrors][kLauncherUrlFieldSize])
{
    if (written.size() > kMostPackageMirrors)
        return false;
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        // A slot past the written ones must read back empty: with two mirrors written, read[2]
        // must be "".
        if ((i < written.size() ? written[i] : std::string()) != read[i])
            return false;
    }
    return true;
}

bool RolloutReadsBack(const RolloutInfo& read, const RolloutFields& written)
{
    if (read.named != written.named)
        return false;
    if (!read.named)
        return true;
    const FallbackRelease& fallback = read.fallback;
    const PackageCheck& check = fallback.package;
    if (read.percent != written.percent || written.version != fallback.version || written.url != fallback.url)
        return false;
    if (!MirrorsReadBack(written.mirrors, fallback.mirrors))
        return false;
    // With no fallback version, the fallback's size and hash must not appear in the parsed record
    // either.
    if (written.version.empty())
        return !check.sizeNamed && !check.sha256Named;
    return check.sizeNamed && check.size == written.size && check.sha256Named &&
           std::memcmp(check.sha256, written.sha256, sizeof written.sha256) == 0;
}

}  // namespace

bool RecordReadsBack(const std::string& record, const ReleaseFields& fields, VersionInfo& info)
{
    // info is cleared first and keeps whatever the parse filled in, whether or not the comparison
    // passes.
    ClearVersionInfo(info);
    if (ParseVersionRecord(record.data(), record.size(), info).failed())
        return false;
    const PackageCheck& package = info.package;
    const ReleaseSignature& signature = info.signature;
    // The latest release must parse without a malformed package check, with size and hash both
    // named and equal to the written ones.
    if (fields.version != info.latestVersion || fields.url != info.remoteLatestLauncherUrl || package.malformed ||
        !package.sizeNamed || package.size != fields.size || !package.sha256Named ||
        std::memcmp(package.sha256, fields.sha256, sizeof fields.sha256) != 0)
        return false;
    if (signature.expiresNamed != !fields.expires.empty() ||
        (signature.expiresNamed && (signature.expiresMalformed || fields.expires != signature.expires)))
        return false;
    if (signature.sequenceNamed != (fields.sequence != 0) ||
        (signature.sequenceNamed && (signature.sequenceMalformed || signature.sequence != fields.sequence)))
        return false;
    if (!ProductReadsBack(fields, signature) || !RolloutReadsBack(info.rollout, fields.rollout))
        return false;
    if (!MirrorsReadBack(fields.mirrors, info.mirrors))
        return false;
    if (signature.signatureNamed != !fields.signature.empty())
        return false;
    // The signature text is decoded here separately and its bytes compared with those the parser
    // decoded, so text the parser reads differently fails the check.
    unsigned char rs[kSignatureSize];
    return !signature.signatureNamed ||
           (!signature.signatureMalformed && DecodeSignatureText(fields.signature.data(), fields.signature.size(), rs) &&
            std::memcmp(rs, signature.rs, sizeof rs) == 0);
}
