// Fuzzes the remote version record parser, package, signature, sequence,
// product and rollout keys included, the sequence's rollback rule and the
// rollout's decision on what it parses.
#include "record/release_product.h"
#include "record/rollout.h"
#include "record/signed_release.h"
#include "record/version_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool HasBlank(const char* text)
{
    for (; *text; ++text) {
        if (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r')
            return true;
    }
    return false;
}

void CheckField(const char* field, size_t size)
{
    // Terminated inside the field, and a stored value never holds white space.
    if (std::memchr(field, '\0', size) == nullptr || HasBlank(field))
        std::abort();
}

// A well-formed sequence is in range and reads back from its statement text;
// the rule never lets a lower one pass, nor a malformed or missing one once
// a sequence is kept.
void CheckSequence(const ReleaseSignature& signature)
{
    if (!signature.sequenceNamed || signature.sequenceMalformed) {
        if (signature.sequenceNamed && JudgeReleaseSequence({false, 0}, signature).verdict != SequenceVerdict::Refuse)
            std::abort();
        if (JudgeReleaseSequence({true, 1}, signature).verdict != SequenceVerdict::Refuse)
            std::abort();
        return;
    }
    const uint64_t sequence = signature.sequence;
    if (sequence == 0 || sequence > kMaxReleaseSequence)
        std::abort();
    const std::string text = std::to_string(sequence);
    uint64_t again = 0;
    if (!ParseReleaseSequence(text.data(), text.size(), again) || again != sequence)
        std::abort();
    if (JudgeReleaseSequence({true, sequence}, signature).verdict != SequenceVerdict::Accept ||
        JudgeReleaseSequence({false, 0}, signature).verdict != SequenceVerdict::AcceptAndKeep ||
        (sequence > 1 && JudgeReleaseSequence({true, sequence - 1}, signature).verdict != SequenceVerdict::AcceptAndKeep))
        std::abort();
    if (sequence < kMaxReleaseSequence) {
        const SequenceDecision lower = JudgeReleaseSequence({true, sequence + 1}, signature);
        if (lower.verdict != SequenceVerdict::Refuse || lower.failure.reason != Reason::RecordRolledBack)
            std::abort();
    }
}

// A product that passed is an id by its rule, and the record is its own
// product and no other's.
void CheckProduct(const ReleaseSignature& signature)
{
    if (!signature.productNamed || signature.productMalformed)
        return;
    const std::string product(signature.product);
    if (!IsProductId(product) || JudgeProduct(product, signature).failed() ||
        !JudgeProduct(product + "x", signature).failed())
        std::abort();
}

// A rollout that parsed can be acted on: a percentage in range, below 100 a
// fallback to give the players outside the stage, and a decision that
// never takes an installed latest away.
void CheckRollout(const VersionInfo& info)
{
    const RolloutInfo& rollout = info.rollout;
    const FallbackRelease& fallback = rollout.fallback;
    CheckField(fallback.version, sizeof fallback.version);
    CheckField(fallback.url, sizeof fallback.url);
    if (!rollout.named) {
        if (fallback.version[0] != '\0' || fallback.url[0] != '\0' || fallback.package.sizeNamed)
            std::abort();
        return;
    }
    if (rollout.percent > kWholeRollout || fallback.package.malformed)
        std::abort();
    for (const char* c = fallback.version; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            std::abort();
    }
    if (rollout.percent < kWholeRollout && (fallback.version[0] == '\0' || fallback.url[0] == '\0'))
        std::abort();
    for (uint64_t group = 0; group < kRolloutGroups; ++group) {
        const ReleaseChoice latest = ChooseRelease(info.latestVersion, info, PlayerGroup{true, group});
        if (latest.fallback || !latest.current)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VersionInfo info;
    ClearVersionInfo(info);
    const Failure failure = ParseVersionRecord(reinterpret_cast<const char*>(data), size, info);
    if (failure.failed()) {
        if (failure.reason != Reason::RecordValueTooLong && failure.reason != Reason::VersionControlByte &&
            failure.reason != Reason::RolloutMalformed)
            std::abort();
        return 0;
    }
    CheckField(info.latestVersion, sizeof info.latestVersion);
    // An accepted version reads back from the text-mode version file whole.
    for (const char* c = info.latestVersion; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            std::abort();
    }
    CheckField(info.remoteLatestLauncherUrl, sizeof info.remoteLatestLauncherUrl);
    for (const char* mirror : info.mirrors)
        CheckField(mirror, kLauncherUrlFieldSize);
    // Keys past the examined bytes must not count.
    if (size <= kVersionRecordExamined && info.latestVersion[0] != '\0' &&
        std::strstr(std::string(reinterpret_cast<const char*>(data), size).c_str(), "latestVersion=") == nullptr)
        std::abort();
    CheckSequence(info.signature);
    CheckProduct(info.signature);
    CheckRollout(info);
    return 0;
}
