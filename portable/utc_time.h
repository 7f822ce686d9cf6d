#pragma once
#include <cstddef>
#include <cstdint>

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

// The time as the decimal number YYYYMMDDhhmmss, for a diagnosis.
uint64_t PackUtcTime(const UtcTime& time);
