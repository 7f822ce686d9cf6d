// Fuzzes the body rules: a head, a cap, a named size and a resume offset from
// the input, then
// pieces of arbitrary sizes. Whatever arrives, the body taken never runs past
// what the plan allows, and a body judged whole has exactly the length it must.
#include "http/http_reply.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

uint64_t TakeNumber(const uint8_t*& data, size_t& size, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes && size > 0; ++i, ++data, --size)
        value = (value << 8) | *data;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint64_t cap = TakeNumber(data, size, 2);
    const uint64_t flags = TakeNumber(data, size, 1);
    const BodyExpectation expected = {(flags & 1) != 0, TakeNumber(data, size, 2)};
    const uint64_t askedFrom = TakeNumber(data, size, 2);
    const uint64_t resumeFrom = (flags & 2) != 0 ? askedFrom : 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const size_t headEnd = FindHeadEnd(bytes, size, 0);
    if (headEnd == 0)
        return 0;
    ReplyHead head;
    if (!ParseReplyHead(bytes, headEnd, head))
        return 0;
    BodyPlan plan;
    const Failure planned = PlanBody(head, cap, expected, resumeFrom, plan);
    if (planned.failed()) {
        if (head.status == 200 && !head.hasTransferEncoding && !head.hasContentCoding &&
            planned.reason == Reason::StatusRefused)
            std::abort();
        return 0;
    }
    // A continued body is exactly the rest of the named size; any other is
    // the whole resource from its first byte.
    const bool continued = plan.offset > 0;
    if (continued && (head.status != 206 || resumeFrom == 0 || plan.offset != resumeFrom || !expected.sizeNamed ||
                      plan.offset + plan.length != expected.size))
        std::abort();
    if (!continued && (head.status != 200 || plan.length > cap || (expected.sizeNamed && plan.length != expected.size)))
        std::abort();

    // The rest of the input: piece sizes, one byte each, scaled.
    uint64_t received = 0;
    for (size_t i = headEnd; i < size && !BodyComplete(plan, received); ++i) {
        uint64_t take = 0;
        const uint64_t arrived = static_cast<uint64_t>(static_cast<uint8_t>(bytes[i])) * 3;
        const Failure failure = TakeBodyBytes(plan, received, arrived, take);
        if (failure.failed()) {
            if (plan.endsAtLength || received + arrived <= plan.length)
                std::abort();
            return 0;
        }
        if (take > arrived || received + take > plan.length)
            std::abort();
        received += take;
    }
    const Failure atClose = JudgeBodyAtClose(plan, received);
    if (!atClose.failed() && (plan.endsAtLength || plan.mustFill) && received != plan.length)
        std::abort();
    return 0;
}
