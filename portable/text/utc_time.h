#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A moment in UTC, to the second.
struct UtcTime {
    uint32_t year;
    uint32_t month;   // 1 to 12
    uint32_t day;     // 1 to the month's last day
    uint32_t hour;    // 0 to 23
    uint32_t minute;  // 0 to 59
    uint32_t second;  // 0 to 59
};

// "YYYY-MM-DDTHH:MM:SSZ"
constexpr size_t kUtcTimeTextLength = 20;

// True when text[0, length) is a real time written exactly as above.
bool ParseUtcTime(const char* text, size_t length, UtcTime& time);

// True when `a` comes after `b`.
bool IsLater(const UtcTime& a, const UtcTime& b);

// The days month `month` (1 to 12) of `year` has.
uint32_t DaysInMonth(uint32_t year, uint32_t month);

// Seconds from 1970-01-01T00:00:00Z to `time`; 0 for anything earlier.
uint64_t EpochSeconds(const UtcTime& time);

// The moment `seconds` after 1970-01-01T00:00:00Z; the end of year 9999 at
// most, the last moment the written form can hold.
UtcTime UtcTimeFromEpochSeconds(uint64_t seconds);

// The time written as above, kUtcTimeTextLength characters.
std::string WriteUtcTime(const UtcTime& time);

// The time as the decimal number YYYYMMDDhhmmss, for a diagnosis.
uint64_t PackUtcTime(const UtcTime& time);
