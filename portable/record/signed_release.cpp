#include "record/signed_release.h"

#include "text/hex.h"

/* The statement, each line ended by one LF, in this order:
       renewer-release-v1
       latestVersion=<latestVersion>
       remoteLatestLauncherUrl=<remoteLatestLauncherUrl>
       remoteLatestLauncherSize=<size in decimal, no leading zeros>
       remoteLatestLauncherSha256=<SHA-256 in 64 lower-case hex digits>
       remoteLatestLauncherExpires=<the expiry, as the record writes it>   only when the record has one
       remoteLatestLauncherSequence=<the sequence in decimal>              only when the record has one
       remoteLatestLauncherProduct=<the product id>                        only when the record has one
       remoteLatestLauncherRollout=<the percentage in decimal>             only when the record has one
       remoteFallbackLauncherVersion=<the fallback's version>              these four only with the rollout,
       remoteFallbackLauncherUrl=<the fallback's URL>                      each when the record has its key
       remoteFallbackLauncherSize=<its size in decimal, no leading zeros>
       remoteFallbackLauncherSha256=<its SHA-256 in 64 lower-case hex digits>
       remoteLatestLauncherMirror1=<the package's mirror 1>                each only when the record has
       remoteLatestLauncherMirror2=<the package's mirror 2>                its key
       remoteLatestLauncherMirror3=<the package's mirror 3>
       remoteFallbackLauncherMirror1=<the fallback's mirror 1>
       remoteFallbackLauncherMirror2=<the fallback's mirror 2>
       remoteFallbackLauncherMirror3=<the fallback's mirror 3>
   It binds the version, the path, the size and the hash together, so no
   signed part of one release can be mixed with another's. The values are
   those parsed, not the record's bytes: the hash is written in lower case
   whatever case the record used, and the size without the leading zeros the
   record may have had, so a build pipeline can write the statement from its
   own values. The first line names the format, so a signature made for
   something else cannot pass as one. The optional lines come last, so a
   statement without them is the one signed before they existed; lines added
   later go after these, each only when its key is in the record. The
   rollout's lines bind the share and the release the others get to the
   rest, so neither can be widened, halted or swapped by anyone but the
   signer. The mirrors come after every other line, the latest's first, then
   the fallback's: a place of a package
   is bound to the release it serves, so no one can add one, and the size and
   hash judge what it serves. */

namespace {

// The product binds the release to one game or channel of the publisher's.
void AddProductLine(const ReleaseSignature& signature, std::string& statement)
{
    if (signature.productNamed)
        statement += std::string("remoteLatestLauncherProduct=") + signature.product + "\n";
}

void AppendRolloutLines(const RolloutInfo& rollout, std::string& statement)
{
    if (!rollout.named)
        return;
    statement += "remoteLatestLauncherRollout=" + std::to_string(rollout.percent) + "\n";
    const FallbackRelease& fallback = rollout.fallback;
    if (fallback.version[0] != '\0')
        statement += std::string("remoteFallbackLauncherVersion=") + fallback.version + "\n";
    if (fallback.url[0] != '\0')
        statement += std::string("remoteFallbackLauncherUrl=") + fallback.url + "\n";
    if (fallback.package.sizeNamed)
        statement += "remoteFallbackLauncherSize=" + std::to_string(fallback.package.size) + "\n";
    if (fallback.package.sha256Named)
        statement += "remoteFallbackLauncherSha256=" + HexLower(fallback.package.sha256, kSha256Size) + "\n";
}

// The package's further places, then the fallback's, each in key order.
void AddMirrorLines(const VersionInfo& info, std::string& statement)
{
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        if (info.mirrors[i][0] != '\0')
            statement += PackageMirrorKey(i + 1) + "=" + info.mirrors[i] + "\n";
    }
    if (!info.rollout.named)
        return;
    const FallbackRelease& fallback = info.rollout.fallback;
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        if (fallback.mirrors[i][0] != '\0')
            statement += FallbackMirrorKey(i + 1) + "=" + fallback.mirrors[i] + "\n";
    }
}

}  // namespace

std::string ReleaseStatement(const VersionInfo& info)
{
    std::string statement = "renewer-release-v1\n";
    statement += std::string("latestVersion=") + info.latestVersion + "\n";
    statement += std::string("remoteLatestLauncherUrl=") + info.remoteLatestLauncherUrl + "\n";
    statement += "remoteLatestLauncherSize=" + std::to_string(info.package.size) + "\n";
    statement += "remoteLatestLauncherSha256=" + HexLower(info.package.sha256, sizeof info.package.sha256) + "\n";
    if (info.signature.expiresNamed)
        statement += std::string("remoteLatestLauncherExpires=") + info.signature.expires + "\n";
    if (info.signature.sequenceNamed)
        statement += "remoteLatestLauncherSequence=" + std::to_string(info.signature.sequence) + "\n";
    AddProductLine(info.signature, statement);
    AppendRolloutLines(info.rollout, statement);
    AddMirrorLines(info, statement);
    return statement;
}

Failure JudgeSignedRecordShape(const VersionInfo& info)
{
    if (info.latestVersion[0] == '\0')
        return Fail(Reason::SignedKeyMissing, static_cast<uint64_t>(SignedKey::LatestVersion));
    if (info.remoteLatestLauncherUrl[0] == '\0')
        return Fail(Reason::SignedKeyMissing, static_cast<uint64_t>(SignedKey::LauncherUrl));
    if (info.package.malformed)
        return Fail(Reason::PackageKeyMalformed);
    if (!info.package.sizeNamed)
        return Fail(Reason::SignedKeyMissing, static_cast<uint64_t>(SignedKey::LauncherSize));
    if (!info.package.sha256Named)
        return Fail(Reason::SignedKeyMissing, static_cast<uint64_t>(SignedKey::LauncherSha256));
    const ReleaseSignature& signature = info.signature;
    if (!signature.signatureNamed)
        return Fail(Reason::SignatureMissing);
    if (signature.signatureMalformed)
        return Fail(Reason::SignatureMalformed);
    if (signature.expiresNamed && signature.expiresMalformed)
        return Fail(Reason::ExpiryMalformed);
    if (signature.sequenceNamed && signature.sequenceMalformed)
        return Fail(Reason::SequenceMalformed);
    if (signature.productNamed && signature.productMalformed)
        return Fail(Reason::ProductMalformed);
    // The players outside the stage get the fallback: a signed release
    // vouches for its package as for the latest's.
    const RolloutInfo& rollout = info.rollout;
    if (rollout.named && rollout.percent < kWholeRollout) {
        if (!rollout.fallback.package.sizeNamed)
            return Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackSize),
                        static_cast<uint64_t>(RolloutFault::Missing));
        if (!rollout.fallback.package.sha256Named)
            return Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackSha256),
                        static_cast<uint64_t>(RolloutFault::Missing));
    }
    return kSuccess;
}

Failure JudgeExpiry(const VersionInfo& info, const UtcTime& now)
{
    const ReleaseSignature& signature = info.signature;
    if (signature.expiresNamed && !IsLater(signature.expiresAt, now))
        return Fail(Reason::RecordExpired, PackUtcTime(signature.expiresAt), PackUtcTime(now));
    return kSuccess;
}

Failure JudgeKeptSequence(const Failure& read, const std::string& text, KeptSequence& kept)
{
    constexpr uint64_t kErrorFileNotFound = 2;
    constexpr uint64_t kErrorPathNotFound = 3;
    kept = KeptSequence{false, 0};
    if (read.reason == Reason::FileUnreadable) {
        if (read.a == kErrorFileNotFound || read.a == kErrorPathNotFound)
            return kSuccess;
        return Fail(Reason::KeptSequenceUnreadable, read.a);
    }
    uint64_t sequence = 0;
    if (read.failed() || !ParseReleaseSequence(text.data(), text.size(), sequence))
        return Fail(Reason::KeptSequenceUnusable);
    kept = KeptSequence{true, sequence};
    return kSuccess;
}

SequenceDecision JudgeReleaseSequence(const KeptSequence& kept, const ReleaseSignature& signature)
{
    if (signature.sequenceNamed && signature.sequenceMalformed)
        return {SequenceVerdict::Refuse, Fail(Reason::SequenceMalformed)};
    if (!signature.sequenceNamed) {
        // Dropping the key must not drop the protection.
        if (kept.present)
            return {SequenceVerdict::Refuse, Fail(Reason::RecordSequenceMissing, kept.sequence)};
        return {SequenceVerdict::Accept, kSuccess};
    }
    if (!kept.present || signature.sequence > kept.sequence)
        return {SequenceVerdict::AcceptAndKeep, kSuccess};
    if (signature.sequence < kept.sequence)
        return {SequenceVerdict::Refuse, Fail(Reason::RecordRolledBack, signature.sequence, kept.sequence)};
    return {SequenceVerdict::Accept, kSuccess};
}

Failure NextReleaseSequence(uint64_t published, uint64_t nowSeconds, uint64_t& next)
{
    if (published >= kMaxReleaseSequence)
        return Fail(Reason::PublishedSequenceHighest, published);
    next = published + 1;
    if (nowSeconds > next)
        next = nowSeconds < kMaxReleaseSequence ? nowSeconds : kMaxReleaseSequence;
    return kSuccess;
}
