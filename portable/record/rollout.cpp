/*
 * Decides a staged rollout for one player. It draws or parses the player's group and chooses
 * between the latest release and the fallback. It can rewrite the record so the fallback stands in
 * the latest's place, and it checks that the fallback's places can be fetched.
 */
#include "record/rollout.h"

#include "text/decimal.h"

#include <cstring>

namespace {

// The largest multiple of 100 a byte can reach: bytes from it on are drawn
// again. Taken modulo 100 they would make groups 0 to 55 more likely than
// the rest (three bytes each against two).
constexpr unsigned kAcceptedBytes = 200;

bool InsideStage(const RolloutInfo& rollout, const PlayerGroup& player)
{
    // At 100 every player is inside, known group or not; below it, with percent 30, group 29 is
    // inside and group 30 is outside, as is any unknown group.
    return rollout.percent >= kWholeRollout || (player.known && player.group < rollout.percent);
}

}  // namespace

bool DrawRolloutGroup(const RandomByte& random, uint64_t& group)
{
    for (int draw = 0; draw < kMostGroupDraws; ++draw) {
        unsigned char byte = 0;
        if (!random(byte))
            return false;
        // Bytes 0 to 199 give each group exactly twice: byte 137 gives group 37, and byte 237 is
        // drawn again.
        if (byte < kAcceptedBytes) {
            group = byte % kRolloutGroups;
            return true;
        }
    }
    // After 64 rejected bytes in a row, the draw ends as a failed source instead of looping.
    return false;
}

bool ParseRolloutGroup(const char* text, size_t length, uint64_t& group)
{
    // Only the canonical form up to 99 passes, so "07" and "100" are refused.
    return ParseCanonicalDecimal(text, length, kRolloutGroups - 1, group);
}

bool GroupDecides(const std::string& installed, const VersionInfo& info)
{
    const RolloutInfo& rollout = info.rollout;
    // At 0 or 100 every player gets the same release, so no group is needed; nor is one for a
    // player already on the latest.
    return rollout.named && rollout.percent > 0 && rollout.percent < kWholeRollout && installed != info.latestVersion;
}

ReleaseChoice ChooseRelease(const std::string& installed, const VersionInfo& info, const PlayerGroup& player)
{
    const RolloutInfo& rollout = info.rollout;
    // An installed latest counts as current and is never taken back to the fallback, whatever the
    // group.
    if (!rollout.named || installed == info.latestVersion || InsideStage(rollout, player))
        return {false, installed == info.latestVersion};
    // Outside the stage, the player is current only when the installed version is the fallback's.
    return {true, installed == rollout.fallback.version};
}

VersionInfo FallbackAsOffered(const VersionInfo& info)
{
    VersionInfo offered = info;
    const FallbackRelease& fallback = info.rollout.fallback;
    std::memcpy(offered.latestVersion, fallback.version, sizeof offered.latestVersion);
    std::memcpy(offered.remoteLatestLauncherUrl, fallback.url, sizeof offered.remoteLatestLauncherUrl);
    offered.package = fallback.package;
    // The latest release's mirrors hold the latest package, not this one:
    // the fallback is offered at its own places only.
    std::memcpy(offered.mirrors, fallback.mirrors, sizeof offered.mirrors);
    return offered;
}

Failure CheckFallbackLocation(const RecordAddress& record, const VersionInfo& info)
{
    const RolloutInfo& rollout = info.rollout;
    // At 100 no player gets the fallback, so its places need not be reachable.
    if (!rollout.named || rollout.percent >= kWholeRollout)
        return kSuccess;
    PackageLocation location;
    const char* const url = rollout.fallback.url;
    if (LocatePackage(record, url, std::strlen(url), location).failed())
        return Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackUrl),
                    static_cast<uint64_t>(RolloutFault::UrlUnusable));
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        const char* const mirror = rollout.fallback.mirrors[i];
        // Empty mirror slots are skipped; a failing mirror is reported under its own key,
        // FallbackMirror1 plus its index.
        if (mirror[0] != '\0' && LocatePackage(record, mirror, std::strlen(mirror), location).failed())
            return Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackMirror1) + i,
                        static_cast<uint64_t>(RolloutFault::UrlUnusable));
    }
    return kSuccess;
}
