#include "http/http_reply.h"

#include "text/ascii.h"
#include "text/decimal.h"

#include <cstring>

/* Reply head, as the update server must send it:
     HTTP/1.0 SP DDD [SP reason] CR LF      (or HTTP/1.1; DDD three digits)
     *( name ":" OWS value OWS CR LF )
     CR LF
   Fields read, names in any case:
     Content-Length      decimal digits; every copy must agree
     Transfer-Encoding   any: we ask with HTTP/1.0, so no coding is expected
     Content-Encoding    anything but "identity": no coding was asked for
     Content-Range       "bytes" SP FIRST "-" LAST "/" TOTAL, decimal; read for
                         a 206 only, and any other form counts as absent
     Retry-After         see retry_after.cpp; used for a busy status only
   A line without a colon is skipped. A NUL byte anywhere, a line not ended by
   CR LF, a lone CR or LF, or a malformed or conflicting length fails the head: a reply like
   that is nothing to trust. */

namespace {

bool ParseStatusLine(const char* line, size_t length, int& status)
{
    if (length < 12)
        return false;
    if (std::memcmp(line, "HTTP/1.0 ", 9) != 0 && std::memcmp(line, "HTTP/1.1 ", 9) != 0)
        return false;
    uint64_t code = 0;
    if (!ParseDecimal(line + 9, 3, 999, code) || code < 100)
        return false;
    if (length > 12 && line[12] != ' ')
        return false;
    status = static_cast<int>(code);
    return true;
}

void TrimBlanks(const char*& value, size_t& length)
{
    while (length > 0 && (value[0] == ' ' || value[0] == '\t')) {
        ++value;
        --length;
    }
    while (length > 0 && (value[length - 1] == ' ' || value[length - 1] == '\t'))
        --length;
}

// "bytes FIRST-LAST/TOTAL" with FIRST <= LAST < TOTAL; false for anything
// else, "bytes */TOTAL" included.
bool ParseContentRange(const char* value, size_t length, uint64_t& first, uint64_t& last, uint64_t& total)
{
    if (length < 6 || std::memcmp(value, "bytes ", 6) != 0)
        return false;
    const char* end = value + length;
    const char* p = value + 6;
    const char* dash = static_cast<const char*>(std::memchr(p, '-', static_cast<size_t>(end - p)));
    if (dash == nullptr)
        return false;
    const char* slash = static_cast<const char*>(std::memchr(dash, '/', static_cast<size_t>(end - dash)));
    if (slash == nullptr)
        return false;
    return ParseDecimal(p, static_cast<size_t>(dash - p), UINT64_MAX, first) &&
           ParseDecimal(dash + 1, static_cast<size_t>(slash - dash - 1), UINT64_MAX, last) &&
           ParseDecimal(slash + 1, static_cast<size_t>(end - slash - 1), UINT64_MAX, total) && first <= last &&
           last < total;
}

bool ReadField(const char* name, size_t nameLength, const char* value, size_t valueLength, ReplyHead& head)
{
    TrimBlanks(value, valueLength);
    if (EqualsIgnoringCase(name, nameLength, "content-length")) {
        uint64_t length = 0;
        if (!ParseDecimal(value, valueLength, UINT64_MAX, length))
            return false;
        if (head.hasContentLength && head.contentLength != length)
            return false;
        head.hasContentLength = true;
        head.contentLength = length;
    } else if (EqualsIgnoringCase(name, nameLength, "transfer-encoding")) {
        head.hasTransferEncoding = true;
    } else if (EqualsIgnoringCase(name, nameLength, "content-encoding")) {
        if (!EqualsIgnoringCase(value, valueLength, "identity"))
            head.hasContentCoding = true;
    } else if (EqualsIgnoringCase(name, nameLength, "content-range")) {
        head.hasContentRange =
            ParseContentRange(value, valueLength, head.rangeFirst, head.rangeLast, head.rangeTotal);
    } else if (EqualsIgnoringCase(name, nameLength, "retry-after")) {
        head.retryAfter = ParseRetryAfter(value, valueLength);
    }
    return true;
}

}  // namespace

size_t FindHeadEnd(const char* data, size_t length, size_t searchFrom)
{
    for (size_t i = searchFrom; i + 4 <= length; ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n')
            return i + 4;
    }
    return 0;
}

bool ParseReplyHead(const char* head, size_t length, ReplyHead& parsed)
{
    if (std::memchr(head, '\0', length) != nullptr)
        return false;
    ReplyHead result = {0, false, 0, false, false, false, 0, 0, 0, kNoRetryAfterField};
    size_t lineStart = 0;
    bool statusLine = true;
    while (lineStart < length) {
        size_t lineEnd = lineStart;
        while (lineEnd + 1 < length && !(head[lineEnd] == '\r' && head[lineEnd + 1] == '\n'))
            ++lineEnd;
        if (lineEnd + 1 >= length)
            return false;  // not a CR LF-terminated head
        const char* line = head + lineStart;
        const size_t lineLength = lineEnd - lineStart;
        lineStart = lineEnd + 2;
        // A lone CR or LF inside a line: the head's lines are not what they seem.
        if (std::memchr(line, '\n', lineLength) != nullptr || std::memchr(line, '\r', lineLength) != nullptr)
            return false;

        if (statusLine) {
            if (!ParseStatusLine(line, lineLength, result.status))
                return false;
            statusLine = false;
            continue;
        }
        if (lineLength == 0)
            break;  // the empty line that ends the head
        const void* colon = std::memchr(line, ':', lineLength);
        if (colon == nullptr)
            continue;
        const size_t nameLength = static_cast<size_t>(static_cast<const char*>(colon) - line);
        if (!ReadField(line, nameLength, line + nameLength + 1, lineLength - nameLength - 1, result))
            return false;
    }
    if (statusLine)
        return false;
    parsed = result;
    return true;
}

Failure JudgeBusyServer(const ReplyHead& head, const UtcTime& now)
{
    switch (head.status) {
    case 429:
    case 502:
    case 503:
    case 504: {
        uint32_t pauseMs = 0;
        const bool asked = RetryAfterPauseMs(head.retryAfter, now, pauseMs);
        return Fail(Reason::ServerBusy, static_cast<uint64_t>(head.status), asked ? pauseMs : kNoRetryAfter);
    }
    default:
        return kSuccess;
    }
}

namespace {

// The bytes stored must be the file's own: a body in a transfer or content
// coding is refused.
Failure RefuseCodings(const ReplyHead& head)
{
    if (head.hasTransferEncoding)
        return Fail(Reason::TransferCodingRefused);
    if (head.hasContentCoding)
        return Fail(Reason::ContentCodingRefused);
    return kSuccess;
}

// A 206 continues the kept bytes only when it holds exactly the rest of the
// resource the record names.
Failure PlanRest(const ReplyHead& head, uint64_t cap, const BodyExpectation& expected, uint64_t resumeFrom,
                 BodyPlan& plan)
{
    const uint64_t size = expected.size;
    if (!expected.sizeNamed || resumeFrom >= size || !head.hasContentRange || head.rangeFirst != resumeFrom ||
        head.rangeLast != size - 1 || head.rangeTotal != size)
        return Fail(Reason::RangeRefused, static_cast<uint64_t>(head.status));
    const uint64_t rest = size - resumeFrom;
    if (head.hasContentLength && head.contentLength != rest)
        return Fail(Reason::RangeRefused, static_cast<uint64_t>(head.status));
    const Failure coded = RefuseCodings(head);
    if (coded.failed())
        return coded;
    if (size > cap)
        return Fail(Reason::LengthOverCap, size, cap);
    plan = BodyPlan{head.hasContentLength, !head.hasContentLength, rest, size, resumeFrom};
    return kSuccess;
}

}  // namespace

Failure PlanBody(const ReplyHead& head, uint64_t cap, const BodyExpectation& expected, uint64_t resumeFrom,
                 BodyPlan& plan)
{
    if (resumeFrom > 0 && head.status == 206)
        return PlanRest(head, cap, expected, resumeFrom, plan);
    if (resumeFrom > 0 && head.status != 200)
        return Fail(Reason::RangeRefused, static_cast<uint64_t>(head.status));
    if (head.status != 200)
        return Fail(Reason::StatusRefused, static_cast<uint64_t>(head.status));
    const Failure coded = RefuseCodings(head);
    if (coded.failed())
        return coded;
    if (head.hasContentLength) {
        if (head.contentLength > cap)
            return Fail(Reason::LengthOverCap, head.contentLength, cap);
        // Another size than the record named is not the body it describes:
        // refused before a byte of it is stored.
        if (expected.sizeNamed && head.contentLength != expected.size)
            return Fail(Reason::LengthDisagrees, head.contentLength, expected.size);
        plan = BodyPlan{true, false, head.contentLength, head.contentLength, 0};
        return kSuccess;
    }
    if (expected.sizeNamed) {
        if (expected.size > cap)
            return Fail(Reason::LengthOverCap, expected.size, cap);
        plan = BodyPlan{false, true, expected.size, expected.size, 0};
        return kSuccess;
    }
    plan = BodyPlan{false, false, cap, 0, 0};
    return kSuccess;
}

Failure TakeBodyBytes(const BodyPlan& plan, uint64_t received, uint64_t arrived, uint64_t& take)
{
    const uint64_t room = plan.length - received;
    if (arrived <= room) {
        take = arrived;
        return kSuccess;
    }
    if (plan.endsAtLength) {
        take = room;  // what follows the announced length is not the body
        return kSuccess;
    }
    // Ending at the close, a body longer than allowed is endless or foreign.
    return plan.mustFill ? Fail(Reason::BodyPastNamedSize, plan.total) : Fail(Reason::BodyOverCap, plan.length);
}

bool BodyComplete(const BodyPlan& plan, uint64_t received)
{
    return plan.endsAtLength && received == plan.length;
}

Failure JudgeBodyAtClose(const BodyPlan& plan, uint64_t received)
{
    if ((plan.endsAtLength || plan.mustFill) && received != plan.length)
        return Fail(Reason::ClosedShort, received, plan.length);
    return kSuccess;
}
