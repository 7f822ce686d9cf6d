/*
 * ParseRetryAfter reads a Retry-After value as either a count of seconds or a GMT date.
 * RetryAfterPauseMs turns that into a pause in milliseconds, measured from a fixed now and capped
 * at 30 seconds. JudgeBusyServer applies this to a parsed reply head. Statuses 502, 503, 504 and
 * 429 become ServerBusy, with the status in a and the pause in b, or kNoRetryAfter when the field
 * is missing or unreadable. Other statuses are not judged busy.
 */
#include "http/http_reply.h"
#include "http/retry_after.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every dated row is measured against this clock, so 22:00:10 GMT on the same day is a 10-second
// pause.
const UtcTime kNow = {2026, 12, 12, 22, 0, 0};
// Pauses are unsigned 32-bit values widened to int64_t, so -1 can never be a real pause.
constexpr int64_t kAbsent = -1;

int64_t PauseFor(const char* value)
{
    const RetryAfter field = ParseRetryAfter(value, std::strlen(value));
    uint32_t pauseMs = 0;
    return RetryAfterPauseMs(field, kNow, pauseMs) ? static_cast<int64_t>(pauseMs) : kAbsent;
}

}  // namespace

// Delays take plain decimal digits only: no sign, fraction or unit. Any count above 30 seconds
// becomes the 30000 ms cap, even one too long for any integer. A date already past gives 0. Only
// the GMT date form with a real day, month name and hour is read. The trailing blank is refused
// here, which leaves trimming to the caller.
TEST(RetryAfter, DelayDateAndGarbage)
{
    const struct {
        const char* value;
        int64_t pauseMs;
    } rows[] = {
        {"2", 2000},
        {"0", 0},
        {"30", 30000},
        {"31", 30000},                                         // past the cap: the cap
        {"99999999999999999999999999", 30000},                 // more digits than any number
        {"Sat, 12 Dec 2026 22:00:10 GMT", 10000},
        {"Sun, 13 Dec 2026 22:00:00 GMT", 30000},              // a day away: the cap
        {"Sat, 12 Dec 2026 21:59:00 GMT", 0},                  // already past: at once
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Sat, 12 Dec 2026 22:00:05 GMT ", kAbsent},           // blanks are trimmed before
        {"-5", kAbsent},
        {"+5", kAbsent},
        {"2.5", kAbsent},
        {"5s", kAbsent},
        {"", kAbsent},
        {"soon", kAbsent},
        {"Sat, 12 Dec 2026 22:00:10 UTC", kAbsent},
        {"Saturday, 12-Dec-26 22:00:10 GMT", kAbsent},         // RFC 850
        {"Sat Dec 12 22:00:10 2026", kAbsent},                 // asctime
        {"Sat, 31 Feb 2026 22:00:10 GMT", kAbsent},
        {"Sat, 12 Dez 2026 22:00:10 GMT", kAbsent},
        {"Sat, 12 Dec 2026 24:00:10 GMT", kAbsent},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PauseFor(row.value), row.pauseMs) << '"' << row.value << '"';
}

TEST(RetryAfter, EpochSecondsOfAKnownDate)
{
    // Both totals are fixed seconds since the epoch. The March 1 case shows the leap day of 2000
    // being counted.
    EXPECT_EQ(EpochSeconds(UtcTime{1994, 11, 6, 8, 49, 37}), 784111777u);
    EXPECT_EQ(EpochSeconds(UtcTime{2000, 3, 1, 0, 0, 0}), 951868800u);  // past a leap day
}

TEST(RetryAfter, BusyStatusesCarryTheirPause)
{
    const struct {
        const char* head;
        Reason reason;
        uint64_t b;
    } rows[] = {
        {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 2\r\n\r\n", Reason::ServerBusy, 2000},
        {"HTTP/1.1 503 Service Unavailable\r\n\r\n", Reason::ServerBusy, kNoRetryAfter},
        {"HTTP/1.1 502 Bad Gateway\r\nretry-after:  7 \r\n\r\n", Reason::ServerBusy, 7000},
        {"HTTP/1.1 504 Gateway Timeout\r\nRetry-After: later\r\n\r\n", Reason::ServerBusy, kNoRetryAfter},
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: Sat, 12 Dec 2026 22:00:03 GMT\r\n\r\n", Reason::ServerBusy,
         3000},
        // Every other status is judged as before, Retry-After or not.
        {"HTTP/1.1 404 Not Found\r\nRetry-After: 2\r\n\r\n", Reason::None, 0},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n", Reason::None, 0},
        {"HTTP/1.1 200 OK\r\nRetry-After: 2\r\n\r\n", Reason::None, 0},
    };
    // ASSERT stops at a head that does not parse, since judging it would prove nothing. The 502
    // row shows a lowercase field name with blanks around the value still being read.
    for (const auto& row : rows) {
        ReplyHead head = {};
        ASSERT_TRUE(ParseReplyHead(row.head, std::strlen(row.head), head)) << row.head;
        const Failure failure = JudgeBusyServer(head, kNow);
        EXPECT_EQ(failure.reason, row.reason) << row.head;
        if (row.reason == Reason::ServerBusy) {
            EXPECT_EQ(failure.a, static_cast<uint64_t>(head.status)) << row.head;
            EXPECT_EQ(failure.b, row.b) << row.head;
        }
    }
}
