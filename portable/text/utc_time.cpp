#include "text/utc_time.h"

#include "text/decimal.h"

#include <cstdio>

/* A UTC time, written exactly
       YYYY-MM-DDTHH:MM:SSZ          2027-01-31T23:59:59Z
   20 characters: a four-digit year, then month, day, hour, minute and second
   of two digits each, the separators "-", "-", "T", ":", ":" and the "Z" in
   upper case. It must name a real moment: month 1-12, a day that month has
   (29 February only in leap years), hour 0-23, minute and second 0-59 (no
   leap second). No other form is read: not a lower-case "t" or "z", not an
   offset such as "+00:00", not fractions of a second, no blanks. A record
   whose expiry could be read two ways would be refused by one reader and
   accepted by another. */

namespace {

bool IsLeapYear(uint32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

uint32_t DaysInMonth(uint32_t year, uint32_t month)
{
    static const uint32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool ParseUtcTime(const char* text, size_t length, UtcTime& time)
{
    if (length != kUtcTimeTextLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return false;
    UtcTime parsed;
    if (!ParseDecimalField(text, 4, 0, 9999, parsed.year) || !ParseDecimalField(text + 5, 2, 1, 12, parsed.month) ||
        !ParseDecimalField(text + 8, 2, 1, 31, parsed.day) || !ParseDecimalField(text + 11, 2, 0, 23, parsed.hour) ||
        !ParseDecimalField(text + 14, 2, 0, 59, parsed.minute) ||
        !ParseDecimalField(text + 17, 2, 0, 59, parsed.second))
        return false;
    if (parsed.day > DaysInMonth(parsed.year, parsed.month))
        return false;
    time = parsed;
    return true;
}

bool IsLater(const UtcTime& a, const UtcTime& b)
{
    return PackUtcTime(a) > PackUtcTime(b);
}

uint64_t PackUtcTime(const UtcTime& time)
{
    return ((((static_cast<uint64_t>(time.year) * 100 + time.month) * 100 + time.day) * 100 + time.hour) * 100 +
            time.minute) * 100 + time.second;
}

uint64_t EpochSeconds(const UtcTime& time)
{
    if (time.year < 1970)
        return 0;
    uint64_t days = 0;
    for (uint32_t year = 1970; year < time.year; ++year)
        days += IsLeapYear(year) ? 366 : 365;
    for (uint32_t month = 1; month < time.month; ++month)
        days += DaysInMonth(time.year, month);
    days += time.day - 1;
    return ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

UtcTime UtcTimeFromEpochSeconds(uint64_t seconds)
{
    const UtcTime last = {9999, 12, 31, 23, 59, 59};
    if (seconds >= EpochSeconds(last))
        return last;
    UtcTime time;
    uint64_t days = seconds / 86400;
    const uint64_t inDay = seconds % 86400;
    time.year = 1970;
    for (uint64_t inYear = 365; days >= inYear; inYear = IsLeapYear(time.year) ? 366 : 365) {
        days -= inYear;
        ++time.year;
    }
    time.month = 1;
    while (days >= DaysInMonth(time.year, time.month)) {
        days -= DaysInMonth(time.year, time.month);
        ++time.month;
    }
    time.day = static_cast<uint32_t>(days) + 1;
    time.hour = static_cast<uint32_t>(inDay / 3600);
    time.minute = static_cast<uint32_t>(inDay / 60 % 60);
    time.second = static_cast<uint32_t>(inDay % 60);
    return time;
}

std::string WriteUtcTime(const UtcTime& time)
{
    char text[kUtcTimeTextLength + 1];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", static_cast<unsigned>(time.year % 10000),
                  static_cast<unsigned>(time.month % 100), static_cast<unsigned>(time.day % 100),
                  static_cast<unsigned>(time.hour % 100), static_cast<unsigned>(time.minute % 100),
                  static_cast<unsigned>(time.second % 100));
    return std::string(text, kUtcTimeTextLength);
}
