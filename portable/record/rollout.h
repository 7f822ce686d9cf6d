#pragma once
// A staged rollout, decided: the player's group, drawn once and kept, and
// which release the player is to have.
#include "diagnosis/failure.h"
#include "record/record_address.h"
#include "record/version_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr uint64_t kRolloutGroups = 100;

// The player's group, 0 to 99, when one is drawn and kept. A player without
// one is outside every stage.
struct PlayerGroup {
    bool known;
    uint64_t group;
};

// Gives one random byte, or false when the source failed.
using RandomByte = std::function<bool(unsigned char& byte)>;

// The most bytes a draw asks for before it gives up.
constexpr int kMostGroupDraws = 64;

// A group from 0 to 99, each as likely as any other when `random` is
// uniform; false when the source fails, or gives only rejected bytes
// kMostGroupDraws times over (a source that broken is no random source).
bool DrawRolloutGroup(const RandomByte& random, uint64_t& group);

// The kept group's text: a number from 0 to 99 in its one form, no sign,
// no leading zeros, nothing after it.
bool ParseRolloutGroup(const char* text, size_t length, uint64_t& group);

// True when the player's group decides which release they get: a rollout
// between 0 and 100, and an installed version other than the latest. Only
// then is a group drawn and kept.
bool GroupDecides(const std::string& installed, const VersionInfo& info);

// Which release the player is to have, and whether the installed version is
// it already. Without a rollout, the latest, as ever. With one, an installed
// latest stays (halting never takes anyone back); a player inside the stage
// (a known group below the percentage, or any player at 100) gets the
// latest, everyone else the fallback.
struct ReleaseChoice {
    bool fallback;
    bool current;
};
ReleaseChoice ChooseRelease(const std::string& installed, const VersionInfo& info, const PlayerGroup& player);

// The fallback release in the latest's places (version, URL, package
// checks), so that the update downloads, checks and records it as it would
// the latest.
VersionInfo FallbackAsOffered(const VersionInfo& info);

// Where the fallback's package is, by the rules of the latest's: below a
// whole rollout, a fallback URL that cannot be fetched from where the record
// came from makes the record unusable (RolloutMalformed), since the players
// outside the stage could never get their release.
Failure CheckFallbackLocation(const RecordAddress& record, const VersionInfo& info);
