#pragma once
// How long a signed record is good for, and what an expired one still
// allows. An expiry stops anyone on a player's path from serving an old
// signed record for ever, hiding every later release; it must never keep a
// player from the game they have.
#include "diagnosis/failure.h"
#include "text/utc_time.h"

#include <cstdint>

// What publish and record write unless told otherwise: 30 days ahead.
constexpr uint64_t kDefaultExpirySeconds = 30 * 24 * 3600;
// verify warns when less than this is left: 7 days.
constexpr uint64_t kExpiryWarningSeconds = 7 * 24 * 3600;

enum class RecordUse { Act, StartLauncherOnly, Refuse };

// What Renewer does with a record whose checks ended in `check`. A record
// that passed is acted on. One that passed every check but its expiry is
// genuine but stale: with the installed launcher present, the launcher starts
// as on the current path and nothing is updated; without it there is nothing
// to start, and the record is refused like every other failure.
RecordUse DecideRecordUse(const Failure& check, bool launcherPresent);

// The default expiry for a record made at `now`.
UtcTime DefaultExpiry(const UtcTime& now);

// Seconds from `now` until `expires`; 0 once it has passed.
uint64_t SecondsLeft(const UtcTime& expires, const UtcTime& now);
