// The body bookkeeping both transports share: what reaches the sink, and
// when the speed floor fails a transfer.
#include "http/body_transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Remembers what the fetch told it.
class RecordingSink : public BodySink {
public:
    Failure begin(uint64_t offset, uint64_t total) override
    {
        offset_ = offset;
        total_ = total;
        ++begun_;
        return kSuccess;
    }
    Failure write(const char* data, size_t length) override
    {
        bytes_.append(data, length);
        return kSuccess;
    }
    uint64_t offset_ = 0;
    uint64_t total_ = 0;
    int begun_ = 0;
    std::string bytes_;
};

ReplyHead Head(const char* text)
{
    ReplyHead head = {};
    EXPECT_TRUE(ParseReplyHead(text, std::strlen(text), head)) << text;
    return head;
}

const FetchLimits kLimits = {15000, 15000, 30000, 30000, 0, 1 << 20, 4096, 60000, 0, 0};

TEST(BodyTransfer, TakesWhatTheLengthAllowsAndEndsThere)
{
    RecordingSink sink;
    BodyTransfer body;
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"), kLimits, kNothingExpected, 0, 0, 0,
                           sink, body)
                     .failed());
    EXPECT_EQ(sink.begun_, 1);
    EXPECT_EQ(sink.total_, 5u);
    ASSERT_FALSE(TakePiece(body, "abc", 3, 10, sink).failed());
    EXPECT_FALSE(BodyDone(body));
    EXPECT_EQ(EndBody(body).reason, Reason::ClosedShort);
    ASSERT_FALSE(TakePiece(body, "de-trailing", 11, 20, sink).failed());
    EXPECT_TRUE(BodyDone(body));
    EXPECT_EQ(sink.bytes_, "abcde");
    EXPECT_FALSE(EndBody(body).failed());
}

TEST(BodyTransfer, RefusedHeadReachesNoSink)
{
    RecordingSink sink;
    BodyTransfer body;
    const BodyExpectation named = {true, 6};
    EXPECT_EQ(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"), kLimits, named, 0, 0, 0, sink, body).reason,
              Reason::LengthDisagrees);
    EXPECT_EQ(BeginBody(Head("HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"), kLimits, named, 0, 0, 0, sink, body).reason,
              Reason::StatusRefused);
    EXPECT_EQ(sink.begun_, 0);
}

TEST(BodyTransfer, ContinuesAKeptPrefix)
{
    RecordingSink sink;
    BodyTransfer body;
    const BodyExpectation named = {true, 10};
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\n"
                                "Content-Length: 6\r\n\r\n"),
                           kLimits, named, 4, 0, 0, sink, body)
                     .failed());
    EXPECT_EQ(sink.offset_, 4u);
    EXPECT_EQ(sink.total_, 10u);
    ASSERT_FALSE(TakePiece(body, "456789", 6, 5, sink).failed());
    EXPECT_TRUE(BodyDone(body));
}

TEST(BodyTransfer, SpeedFloorCountsFromTheHead)
{
    RecordingSink sink;
    BodyTransfer body;
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\n\r\n"), kLimits, kNothingExpected, 0, 1000, 1000, sink, body).failed());
    // A byte every 29 s never trips the idle bound; once a whole window has
    // passed since the head, too little arrived.
    EXPECT_FALSE(TakePiece(body, "x", 1, 30000, sink).failed());
    EXPECT_FALSE(TakePiece(body, "x", 1, 59000, sink).failed());
    EXPECT_EQ(TakePiece(body, "x", 1, 61000, sink).reason, Reason::SpeedTooLow);

    // The piece that completes the body is not judged: it is whole.
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"), kLimits, kNothingExpected, 0, 0, 0,
                           sink, body)
                     .failed());
    EXPECT_FALSE(TakePiece(body, "x", 1, 0, sink).failed());
    EXPECT_FALSE(TakePiece(body, "y", 1, 120000, sink).failed());
    EXPECT_TRUE(BodyDone(body));
}

TEST(BodyTransfer, RecordDeadlineCountsFromTheHead)
{
    // The record's limits: the whole body within 30 s of the head, no floor.
    FetchLimits record = kLimits;
    record.bodyDeadlineMs = 30000;
    record.floorBytes = 0;
    RecordingSink sink;
    BodyTransfer body;
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"), record, kNothingExpected, 0, 5000, 5000,
                           sink, body)
                     .failed());
    // A byte every 10 s: waits shrink to the time left, then the body fails.
    EXPECT_FALSE(TakePiece(body, "a", 1, 15000, sink).failed());
    EXPECT_EQ(WaitBoundMs(body.deadline, 30000, 15000), 20000u);
    EXPECT_FALSE(TakePiece(body, "b", 1, 34999, sink).failed());
    const Failure late = TakePiece(body, "c", 1, 35000, sink);
    EXPECT_EQ(late.reason, Reason::RecordTooSlow);
    EXPECT_EQ(late.a, 30000u);

    // The piece that completes the body in time is whole, at the last moment too.
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"), record, kNothingExpected, 0, 0, 0,
                           sink, body)
                     .failed());
    EXPECT_FALSE(TakePiece(body, "x", 1, 100, sink).failed());
    EXPECT_FALSE(TakePiece(body, "y", 1, 29999, sink).failed());
    EXPECT_TRUE(BodyDone(body));

    // A package whose size is not named has no body deadline: only its floor.
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\n\r\n"), kPackageFetchLimits, kNothingExpected, 0, 0, 0, sink,
                           body)
                     .failed());
    EXPECT_FALSE(body.deadline.set);
}

TEST(BodyTransfer, NamedPackageBudgetCountsFromTheAttemptsStart)
{
    // 40 KiB at 8 KiB/s plus 5 minutes: 305 s from the attempt's start at
    // t = 1000, whose head came at t = 20000.
    const BodyExpectation named = {true, 40960};
    RecordingSink sink;
    BodyTransfer body;
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 40960\r\n\r\n"), kPackageFetchLimits, named, 0,
                           1000, 20000, sink, body)
                     .failed());
    ASSERT_TRUE(body.deadline.set);
    EXPECT_EQ(body.deadline.atMs, 306000u);
    // Just above the floor, a piece every 50 s: never below it, yet late.
    const std::string piece(4200, 'x');
    uint64_t now = 20000;
    Failure failure;
    for (; now < 306000 && !failure.failed(); now += 50000)
        failure = TakePiece(body, piece.data(), piece.size(), now, sink);
    EXPECT_FALSE(failure.failed()) << DescribeFailure(failure);
    // Every wait is cut to what the budget leaves.
    EXPECT_EQ(WaitBoundMs(body.deadline, kIdleTimeoutMs, 290000), 16000u);
    const Failure late = TakePiece(body, piece.data(), piece.size(), 306000, sink);
    EXPECT_EQ(late.reason, Reason::PackageTooSlow);
    EXPECT_EQ(late.a, 305000u);
    EXPECT_EQ(JudgeTimedOutWait(body.deadline, 16000, kIdleTimeoutMs).reason, Reason::PackageTooSlow);

    // A continued body has the same budget, from its own attempt's start.
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 40000-40959/40960\r\n"
                                "Content-Length: 960\r\n\r\n"),
                           kPackageFetchLimits, named, 40000, 500000, 500100, sink, body)
                     .failed());
    EXPECT_EQ(body.deadline.atMs, 805000u);

    // The record's own deadline counts from its head, whatever is named.
    FetchLimits record = kRecordFetchLimits;
    record.budgetBytesPerSecond = kPackageBudgetBytesPerSecond;
    ASSERT_FALSE(BeginBody(Head("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"), record, {true, 10}, 0, 1000,
                           20000, sink, body)
                     .failed());
    EXPECT_EQ(body.deadline.missed, Reason::RecordTooSlow);
    EXPECT_EQ(body.deadline.atMs, 50000u);
}

}  // namespace
