#pragma once
#include "text/utc_time.h"

#include <cstddef>
#include <cstdint>

// A Retry-After field as a reply carried it, before it is set against the clock.
struct RetryAfter {
    enum class Kind { Absent, Delay, Date };
    Kind kind;
    uint64_t delaySeconds;  // Kind::Delay
    UtcTime date;           // Kind::Date
};

constexpr RetryAfter kNoRetryAfterField = {RetryAfter::Kind::Absent, 0, {0, 0, 0, 0, 0, 0}};

// No pause is longer, whatever a server asks: the player is waiting.
constexpr uint32_t kRetryAfterCapMs = 30000;

// Reads a Retry-After value (blanks around it already trimmed). Anything that
// is neither delta-seconds nor an IMF-fixdate reads as absent.
RetryAfter ParseRetryAfter(const char* value, size_t length);

// The pause the field asks for at `now`, in milliseconds, at most the cap;
// false when it asks for none (absent). A date already past asks for 0.
bool RetryAfterPauseMs(const RetryAfter& field, const UtcTime& now, uint32_t& pauseMs);
