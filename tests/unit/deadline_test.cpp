// The deadline of a step: how long each wait may last, and what a wait that
// timed out means.
#include "http/deadline.h"

#include <gtest/gtest.h>

namespace {

TEST(Deadline, BoundsEveryWaitByTheTimeLeft)
{
    // A head given 30 s from t = 1000, an idle bound of 30 s.
    const Deadline head = StartDeadline(Reason::HeadTooSlow, 30000, 1000);
    struct Row {
        uint64_t nowMs;
        uint32_t bound;  // the next wait's bound
        bool passed;
    };
    const Row rows[] = {
        {1000, 30000, false},   // the request just went out: the idle bound
        {11000, 20000, false},  // a byte every 10 s: each wait shorter
        {30999, 1, false},
        {31000, 0, true},       // no wait may start; 0 would mean none to a socket
        {99000, 0, true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WaitBoundMs(head, 30000, row.nowMs), row.bound) << row.nowMs;
        const Failure failure = JudgeDeadline(head, row.nowMs);
        EXPECT_EQ(failure.reason, row.passed ? Reason::HeadTooSlow : Reason::None) << row.nowMs;
        if (row.passed) {
            EXPECT_EQ(failure.a, 30000u);
        }
    }
    // An idle bound shorter than the time left stays the bound.
    EXPECT_EQ(WaitBoundMs(head, 5000, 1000), 5000u);
}

TEST(Deadline, NoneSetNeverPasses)
{
    const Deadline none = StartDeadline(Reason::RecordTooSlow, 0, 1000);
    EXPECT_EQ(WaitBoundMs(none, 30000, UINT64_MAX / 2), 30000u);
    EXPECT_FALSE(JudgeDeadline(none, UINT64_MAX / 2).failed());
    EXPECT_EQ(JudgeTimedOutWait(none, 30000, 30000).reason, Reason::ReceiveTimedOut);
}

TEST(Deadline, TimedOutWaitIsJudgedByItsBound)
{
    const Deadline record = StartDeadline(Reason::RecordTooSlow, 30000, 0);
    // A wait cut short by the deadline, even where the clock reads a tick
    // early, is the deadline's; a wait of the whole idle bound is silence.
    const Failure cut = JudgeTimedOutWait(record, 9985, 30000);
    EXPECT_EQ(cut.reason, Reason::RecordTooSlow);
    EXPECT_EQ(cut.a, 30000u);
    const Failure silent = JudgeTimedOutWait(record, 30000, 30000);
    EXPECT_EQ(silent.reason, Reason::ReceiveTimedOut);
    EXPECT_EQ(silent.a, 30000u);
}

}  // namespace
