/*
 * Reads the system clock in UTC and copies its date and time, to the second, into a UtcTime,
 * dropping weekday and milliseconds.
 */
#include "utc_clock.h"

#include <windows.h>

UtcTime CurrentUtcTime()
{
    SYSTEMTIME clock;
    GetSystemTime(&clock);
    UtcTime now;
    now.year = clock.wYear;
    now.month = clock.wMonth;
    now.day = clock.wDay;
    now.hour = clock.wHour;
    now.minute = clock.wMinute;
    now.second = clock.wSecond;
    return now;
}
