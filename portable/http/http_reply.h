#pragma once
#include "diagnosis/failure.h"
#include "http/fetch_limits.h"
#include "http/retry_after.h"

#include <cstddef>
#include <cstdint>

// Offset just past the first "\r\n\r\n" in `data`, or 0 when it is not there.
// `searchFrom` lets a caller that receives in pieces rescan only the tail.
size_t FindHeadEnd(const char* data, size_t length, size_t searchFrom);

// What a reply's head says about its body.
struct ReplyHead {
    int status;
    bool hasContentLength;
    uint64_t contentLength;
    bool hasTransferEncoding;
    bool hasContentCoding;  // a Content-Encoding other than identity
    bool hasContentRange;   // a well-formed "bytes FIRST-LAST/TOTAL"
    uint64_t rangeFirst;
    uint64_t rangeLast;
    uint64_t rangeTotal;
    RetryAfter retryAfter;
};

// Reads a complete head (status line through the empty line). False when it
// is no well-formed HTTP/1.x head.
bool ParseReplyHead(const char* head, size_t length, ReplyHead& parsed);

// ServerBusy for a server that answers it cannot serve now (502, 503, 504,
// 429), with the status and the pause its Retry-After asks for at `now`
// (kNoRetryAfter when it names none); success for every other status. Judged
// before the body plan, so that a busy answer to a range request is retried
// with the kept bytes instead of starting over.
Failure JudgeBusyServer(const ReplyHead& head, const UtcTime& now);

// Where the body ends and how much of it may come.
struct BodyPlan {
    bool endsAtLength;  // Content-Length: exactly `length` bytes, the rest is not the body
    bool mustFill;      // ends at the close, and must then hold exactly `length` bytes
    uint64_t length;    // the body's length, or the most it may hold when it ends at the close
    uint64_t total;     // the whole resource's expected length, for the percentage; 0 when unknown
    uint64_t offset;    // where in the resource the body begins: the resumed offset, or 0
};

// Judges an accepted head against the caps and what the record expects;
// fills `plan` when the body may be read. `resumeFrom` above 0 means the
// request asked for the bytes from there on (which needs a named size): a
// 206 whose Content-Range is exactly the rest continues them, a 200 starts
// over, and any other answer is refused as RangeRefused, so the caller can
// start over with a plain request.
Failure PlanBody(const ReplyHead& head, uint64_t cap, const BodyExpectation& expected, uint64_t resumeFrom,
                 BodyPlan& plan);

// Of `arrived` bytes that came after `received` body bytes, how many belong
// to the body (`take`); a failure when they run past what may come.
Failure TakeBodyBytes(const BodyPlan& plan, uint64_t received, uint64_t arrived, uint64_t& take);

// True when no more body bytes are to come, without waiting for the close.
bool BodyComplete(const BodyPlan& plan, uint64_t received);

// Judges the body when the connection closed after `received` body bytes.
Failure JudgeBodyAtClose(const BodyPlan& plan, uint64_t received);
