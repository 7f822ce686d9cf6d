#include "http/retry_after.h"

#include "text/decimal.h"

#include <cstring>

/* Retry-After, as a busy server sends it:
     delta-seconds     1*DIGIT                          "120"
     IMF-fixdate       day-name "," SP DD SP month SP YYYY SP HH ":" MM ":" SS SP "GMT"
                                                        "Sun, 06 Nov 1994 08:49:37 GMT"
   day-name is Mon..Sun and month Jan..Dec, spelled exactly so (the day name
   is not checked against the date). The obsolete RFC 850 and asctime forms,
   a sign, a fraction, a zone other than GMT: absent, so the usual pause
   applies. A delay of more digits than any sensible one saturates and meets
   the cap. */

namespace {

constexpr size_t kFixdateLength = 29;

bool ReadName(const char* text, const char* const names[], uint32_t count, uint32_t& index)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (std::memcmp(text, names[i], 3) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

bool ParseFixdate(const char* text, size_t length, UtcTime& date)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (length != kFixdateLength || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text[25] != ' ' ||
        std::memcmp(text + 26, "GMT", 3) != 0)
        return false;
    uint32_t index = 0;
    if (!ReadName(text, days, 7, index) || !ReadName(text + 8, months, 12, index))
        return false;
    UtcTime parsed;
    parsed.month = index + 1;
    if (!ParseDecimalField(text + 5, 2, 1, 31, parsed.day) || !ParseDecimalField(text + 12, 4, 0, 9999, parsed.year) ||
        !ParseDecimalField(text + 17, 2, 0, 23, parsed.hour) ||
        !ParseDecimalField(text + 20, 2, 0, 59, parsed.minute) ||
        !ParseDecimalField(text + 23, 2, 0, 60, parsed.second))
        return false;
    if (parsed.day > DaysInMonth(parsed.year, parsed.month))
        return false;
    if (parsed.second == 60)
        parsed.second = 59;  // a leap second: as good as the one before it
    date = parsed;
    return true;
}

}  // namespace

RetryAfter ParseRetryAfter(const char* value, size_t length)
{
    RetryAfter field = kNoRetryAfterField;
    if (length == 0)
        return field;
    uint64_t seconds = 0;
    bool overLimit = false;
    // Any count of seconds past the cap asks for the cap.
    if (ScanDecimal(value, length, kRetryAfterCapMs / 1000 + 1, seconds, overLimit) == length) {
        field.kind = RetryAfter::Kind::Delay;
        field.delaySeconds = seconds;
        return field;
    }
    if (ParseFixdate(value, length, field.date))
        field.kind = RetryAfter::Kind::Date;
    return field;
}

bool RetryAfterPauseMs(const RetryAfter& field, const UtcTime& now, uint32_t& pauseMs)
{
    uint64_t seconds = 0;
    switch (field.kind) {
    case RetryAfter::Kind::Absent: return false;
    case RetryAfter::Kind::Delay: seconds = field.delaySeconds; break;
    case RetryAfter::Kind::Date: {
        const uint64_t at = EpochSeconds(field.date);
        const uint64_t clock = EpochSeconds(now);
        seconds = at > clock ? at - clock : 0;
        break;
    }
    }
    pauseMs = seconds >= kRetryAfterCapMs / 1000 ? kRetryAfterCapMs : static_cast<uint32_t>(seconds * 1000);
    return true;
}
