#include "record/signed_release_accept.h"

#include "diagnosis.h"
#include "key_resource.h"
#include "signed_release_check.h"
#include "update_files.h"
#include "utc_clock.h"

#include <string>

namespace {

// Only for a record whose signature verified: what an attacker sends cannot
// raise the kept sequence and lock the game out of genuine releases.
Failure HoldReleaseSequence(const ReleaseSignature& signature)
{
    KeptSequence kept;
    const Failure unread = ReadKeptSequence(kept);
    // Unread, the kept number is unknown: judged as absent, a replayed older
    // record would pass and its number be kept over the real one.
    if (unread.reason == Reason::KeptSequenceUnreadable)
        return unread;
    if (unread.failed())
        WriteDiagnosis(unread);
    const SequenceDecision decision = JudgeReleaseSequence(kept, signature);
    if (decision.verdict == SequenceVerdict::Refuse)
        return decision.failure;
    if (decision.verdict == SequenceVerdict::AcceptAndKeep) {
        // Not kept, the next run judges against the older sequence: weaker,
        // but never a reason to keep the player from the game.
        const Failure notKept = KeepSequence(signature.sequence);
        if (notKept.failed())
            WriteDiagnosis(notKept);
    }
    return kSuccess;
}

}  // namespace

Failure AcceptSignedRelease(const VersionInfo& remote)
{
    std::string keys;
    if (!ReadKeyResource(nullptr, keys))
        return kSuccess;
    std::string product;
    Failure failure = ReadStampedProduct(nullptr, product);
    if (!failure.failed())
        failure = CheckSignedRelease(keys.data(), keys.size(), product, remote, CurrentUtcTime());
    // An expired record is not acted on, and its sequence is not kept.
    if (failure.failed())
        return failure;
    return HoldReleaseSequence(remote.signature);
}
