#include "http/http_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// -1 when the head is malformed; the status otherwise.
int StatusOf(const std::string& head)
{
    ReplyHead parsed;
    return ParseReplyHead(head.data(), head.size(), parsed) ? parsed.status : -1;
}

ReplyHead Head(const std::string& fields, const char* status = "200 OK")
{
    const std::string head = "HTTP/1.1 "s + status + "\r\n" + fields + "\r\n";
    ReplyHead parsed = {};
    EXPECT_TRUE(ParseReplyHead(head.data(), head.size(), parsed)) << fields;
    return parsed;
}

}  // namespace

TEST(HttpReply, FindsTheFirstTerminator)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nA: b\r\n\r\nbody\r\n\r\n";
    EXPECT_EQ(FindHeadEnd(reply.data(), reply.size(), 0), 25u);
    EXPECT_EQ(FindHeadEnd(reply.data(), 24, 0), 0u);    // not yet arrived
    EXPECT_EQ(FindHeadEnd(reply.data(), 25, 21), 25u);  // rescanning only the tail
    const std::string lf = "HTTP/1.1 200 OK\nA: b\n\nbody";
    EXPECT_EQ(FindHeadEnd(lf.data(), lf.size(), 0), 0u);
}

TEST(HttpReply, StatusLine)
{
    const struct {
        std::string head;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200},
        {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n", 200},
        {"HTTP/1.1 204\r\n\r\n", 204},
        {"HTTP/1.1 404 Not Found\r\n\r\n", 404},
        {"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n", 302},
        {"HTTP/2 200\r\n\r\n", -1},
        {"HTTP/1.1 2000 OK\r\n\r\n", -1},
        {"HTTP/1.1 20 OK\r\n\r\n", -1},
        {"HTTP/1.1 099 OK\r\n\r\n", -1},
        {"HTTP/1.1 +20 OK\r\n\r\n", -1},
        {"http/1.1 200 OK\r\n\r\n", -1},
        {" HTTP/1.1 200 OK\r\n\r\n", -1},
        {"SSH-2.0-OpenSSH\r\n\r\n", -1},
        {"HTTP/1.1 200 OK\r\nX: a\0b\r\n\r\n"s, -1},  // a NUL in the head
        {"HTTP/1.1 200 OK\nContent-Length: 3\r\n\r\n", -1},  // a lone LF
        {"\r\n\r\n", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatusOf(c.head), c.status) << c.head;
}

TEST(HttpReply, ReadsTheFieldsThatShapeTheBody)
{
    const struct {
        std::string fields;
        bool wellFormed;
        bool hasLength;
        uint64_t length;
        bool transferCoding;
        bool contentCoding;
    } cases[] = {
        {"", true, false, 0, false, false},
        {"Content-Length: 5\r\n", true, true, 5, false, false},
        {"content-length:5\r\n", true, true, 5, false, false},
        {"CONTENT-LENGTH: \t 300000 \r\n", true, true, 300000, false, false},
        {"Content-Length: 18446744073709551615\r\n", true, true, 18446744073709551615ull, false, false},
        {"Content-Length: 18446744073709551616\r\n", false, false, 0, false, false},  // past 64 bits
        {"Content-Length: 12x\r\n", false, false, 0, false, false},
        {"Content-Length: -1\r\n", false, false, 0, false, false},
        {"Content-Length: \r\n", false, false, 0, false, false},
        {"Content-Length: 5\r\nContent-Length: 5\r\n", true, true, 5, false, false},
        {"Content-Length: 5\r\nContent-Length: 6\r\n", false, false, 0, false, false},
        {"X-Content-Length: 7\r\nContent-Lengthy: 7\r\n", true, false, 0, false, false},
        {"Transfer-Encoding: chunked\r\n", true, false, 0, true, false},
        {"transfer-encoding: identity\r\n", true, false, 0, true, false},
        {"Content-Encoding: gzip\r\n", true, false, 0, false, true},
        {"Content-Encoding:  Identity \r\n", true, false, 0, false, false},
        {"Content-Encoding: identity, gzip\r\n", true, false, 0, false, true},
    };
    for (const auto& c : cases) {
        const std::string head = "HTTP/1.1 200 OK\r\n" + c.fields + "\r\n";
        ReplyHead parsed = {};
        ASSERT_EQ(ParseReplyHead(head.data(), head.size(), parsed), c.wellFormed) << c.fields;
        if (!c.wellFormed)
            continue;
        EXPECT_EQ(parsed.hasContentLength, c.hasLength) << c.fields;
        EXPECT_EQ(parsed.contentLength, c.length) << c.fields;
        EXPECT_EQ(parsed.hasTransferEncoding, c.transferCoding) << c.fields;
        EXPECT_EQ(parsed.hasContentCoding, c.contentCoding) << c.fields;
    }
}

TEST(HttpReply, RefusesRepliesThatAreNotTheBodyAskedFor)
{
    const BodyExpectation named300 = {true, 300};
    const struct {
        const char* what;
        ReplyHead head;
        uint64_t cap;
        BodyExpectation expected;
        Reason reason;
        uint64_t a, b;
    } cases[] = {
        {"404", Head("", "404 Not Found"), 1000, kNothingExpected, Reason::StatusRefused, 404, 0},
        {"204", Head("", "204 No Content"), 1000, kNothingExpected, Reason::StatusRefused, 204, 0},
        {"206 unasked", Head("Content-Length: 5\r\n", "206 Partial Content"), 1000, kNothingExpected,
         Reason::StatusRefused, 206, 0},
        {"chunked", Head("Transfer-Encoding: chunked\r\n"), 1000, kNothingExpected, Reason::TransferCodingRefused,
         0, 0},
        {"gzip", Head("Content-Encoding: gzip\r\n"), 1000, kNothingExpected, Reason::ContentCodingRefused, 0, 0},
        {"length over the cap", Head("Content-Length: 10000000000\r\n"), 65536, kNothingExpected,
         Reason::LengthOverCap, 10000000000ull, 65536},
        {"length other than named", Head("Content-Length: 299\r\n"), 1000, named300, Reason::LengthDisagrees, 299,
         300},
        {"named size over the cap", Head(""), 200, named300, Reason::LengthOverCap, 300, 200},
    };
    for (const auto& c : cases) {
        BodyPlan plan;
        const Failure failure = PlanBody(c.head, c.cap, c.expected, 0, plan);
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        EXPECT_EQ(failure.a, c.a) << c.what;
        EXPECT_EQ(failure.b, c.b) << c.what;
    }
}

TEST(HttpReply, WhereTheBodyEnds)
{
    // Each row: a plan, then pieces arriving, then how the body ended.
    const struct {
        const char* what;
        std::string fields;
        BodyExpectation expected;
        std::vector<uint64_t> pieces;     // arriving in this order
        std::vector<uint64_t> taken;      // how much of each belongs to the body
        Reason whilePieces;               // failure while taking, if any
        bool completeWithoutClose;
        Reason atClose;
    } cases[] = {
        {"length, exact", "Content-Length: 10\r\n", kNothingExpected, {4, 6}, {4, 6}, Reason::None, true,
         Reason::None},
        {"length, bytes after it ignored", "Content-Length: 10\r\n", kNothingExpected, {8, 8}, {8, 2}, Reason::None,
         true, Reason::None},
        {"length, closed short", "Content-Length: 10\r\n", kNothingExpected, {9}, {9}, Reason::None, false,
         Reason::ClosedShort},
        {"length 0 is complete at once", "Content-Length: 0\r\n", kNothingExpected, {}, {}, Reason::None, true,
         Reason::None},
        {"named size, no length, exact", "", {true, 10}, {10}, {10}, Reason::None, false, Reason::None},
        {"named size, no length, short", "", {true, 10}, {9}, {9}, Reason::None, false, Reason::ClosedShort},
        {"named size, no length, past it", "", {true, 10}, {10, 1}, {10}, Reason::BodyPastNamedSize, false,
         Reason::None},
        {"neither, up to the cap", "", kNothingExpected, {50, 50}, {50, 50}, Reason::None, false, Reason::None},
        {"neither, past the cap", "", kNothingExpected, {50, 51}, {50}, Reason::BodyOverCap, false, Reason::None},
    };
    for (const auto& c : cases) {
        BodyPlan plan;
        ASSERT_FALSE(PlanBody(Head(c.fields), 100, c.expected, 0, plan).failed()) << c.what;
        uint64_t received = 0;
        std::vector<uint64_t> taken;
        Failure failure;
        for (const uint64_t piece : c.pieces) {
            uint64_t take = 0;
            failure = TakeBodyBytes(plan, received, piece, take);
            if (failure.failed())
                break;
            taken.push_back(take);
            received += take;
        }
        EXPECT_EQ(failure.reason, c.whilePieces) << c.what;
        EXPECT_EQ(taken, c.taken) << c.what;
        if (failure.failed())
            continue;
        EXPECT_EQ(BodyComplete(plan, received), c.completeWithoutClose) << c.what;
        EXPECT_EQ(JudgeBodyAtClose(plan, received).reason, c.atClose) << c.what;
    }
}

TEST(HttpReply, TotalForThePercentage)
{
    BodyPlan plan;
    ASSERT_FALSE(PlanBody(Head("Content-Length: 70\r\n"), 100, kNothingExpected, 0, plan).failed());
    EXPECT_EQ(plan.total, 70u);
    ASSERT_FALSE(PlanBody(Head(""), 100, {true, 60}, 0, plan).failed());
    EXPECT_EQ(plan.total, 60u);
    ASSERT_FALSE(PlanBody(Head(""), 100, kNothingExpected, 0, plan).failed());
    EXPECT_EQ(plan.total, 0u);  // unknown: measured against the fixed mark
}

TEST(HttpReply, AnswersToARangeRequest)
{
    // The record names 300 bytes; 120 are kept, so the request asked for 120-.
    const BodyExpectation named300 = {true, 300};
    const struct {
        const char* what;
        std::string fields;
        const char* status;
        Reason reason;
        uint64_t offset;  // where the body goes when accepted
        uint64_t length;
    } cases[] = {
        {"206 with the rest", "Content-Range: bytes 120-299/300\r\nContent-Length: 180\r\n", "206 Partial Content",
         Reason::None, 120, 180},
        {"206 without a length", "Content-Range: bytes 120-299/300\r\n", "206 Partial Content", Reason::None, 120,
         180},
        {"200: start over", "Content-Length: 300\r\n", "200 OK", Reason::None, 0, 300},
        {"416", "Content-Range: bytes */300\r\n", "416 Range Not Satisfiable", Reason::RangeRefused, 0, 0},
        {"404", "", "404 Not Found", Reason::RangeRefused, 0, 0},
        {"206 from elsewhere", "Content-Range: bytes 100-299/300\r\n", "206 Partial Content", Reason::RangeRefused,
         0, 0},
        {"206 short of the end", "Content-Range: bytes 120-298/300\r\n", "206 Partial Content",
         Reason::RangeRefused, 0, 0},
        {"206 of another size", "Content-Range: bytes 120-300/301\r\n", "206 Partial Content", Reason::RangeRefused,
         0, 0},
        {"206 without a range", "Content-Length: 180\r\n", "206 Partial Content", Reason::RangeRefused, 0, 0},
        {"206 with a malformed range", "Content-Range: bytes=120-299/300\r\n", "206 Partial Content",
         Reason::RangeRefused, 0, 0},
        {"206 whose length disagrees", "Content-Range: bytes 120-299/300\r\nContent-Length: 181\r\n",
         "206 Partial Content", Reason::RangeRefused, 0, 0},
        {"206 gzip", "Content-Range: bytes 120-299/300\r\nContent-Encoding: gzip\r\n", "206 Partial Content",
         Reason::ContentCodingRefused, 0, 0},
    };
    for (const auto& c : cases) {
        BodyPlan plan = {};
        const Failure failure = PlanBody(Head(c.fields, c.status), 1000, named300, 120, plan);
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        if (failure.failed())
            continue;
        EXPECT_EQ(plan.offset, c.offset) << c.what;
        EXPECT_EQ(plan.length, c.length) << c.what;
        EXPECT_EQ(plan.total, 300u) << c.what;  // the percentage counts the kept bytes
    }
}

TEST(HttpReply, AContinuedBodyPastTheNamedSizeNamesThatSize)
{
    // 120 of 300 bytes kept; a 206 without a length ends at the close and
    // must hold exactly the other 180.
    BodyPlan plan = {};
    ASSERT_FALSE(PlanBody(Head("Content-Range: bytes 120-299/300\r\n", "206 Partial Content"), 1000, {true, 300}, 120,
                          plan)
                     .failed());
    uint64_t take = 0;
    const Failure failure = TakeBodyBytes(plan, 180, 1, take);
    EXPECT_EQ(failure.reason, Reason::BodyPastNamedSize);
    EXPECT_EQ(failure.a, 300u);  // the size the record names, not the rest that was asked for
}
