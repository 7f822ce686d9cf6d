/*
 * Decides what a checked record allows, and does expiry arithmetic in whole seconds since the
 * epoch.
 */
#include "record/release_expiry.h"

RecordUse DecideRecordUse(const Failure& check, bool launcherPresent)
{
    if (!check.failed())
        return RecordUse::Act;
    if (check.reason == Reason::RecordExpired && launcherPresent)
        return RecordUse::StartLauncherOnly;
    return RecordUse::Refuse;
}

UtcTime DefaultExpiry(const UtcTime& now)
{
    return UtcTimeFromEpochSeconds(EpochSeconds(now) + kDefaultExpirySeconds);
}

uint64_t SecondsLeft(const UtcTime& expires, const UtcTime& now)
{
    const uint64_t at = EpochSeconds(expires);
    const uint64_t clock = EpochSeconds(now);
    // Compared first: unsigned subtraction after the expiry would wrap to a huge count.
    return at > clock ? at - clock : 0;
}
