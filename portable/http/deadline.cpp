/*
 * Pure helpers that start a deadline from a clock reading the caller passes in, then turn it into
 * wait bounds and failures.
 */
#include "http/deadline.h"

Deadline StartDeadline(Reason missed, uint32_t spanMs, uint64_t nowMs)
{
    Deadline deadline;
    deadline.set = spanMs != 0;
    deadline.atMs = nowMs + spanMs;
    deadline.spanMs = spanMs;
    deadline.missed = missed;
    return deadline;
}

uint32_t WaitBoundMs(const Deadline& deadline, uint32_t idleMs, uint64_t nowMs)
{
    if (!deadline.set)
        return idleMs;
    if (nowMs >= deadline.atMs)
        return 0;
    const uint64_t left = deadline.atMs - nowMs;
    // Example: 1200 ms left and a 30000 idle bound give 1200, which fits the cast because it is
    // below idleMs.
    return left < idleMs ? static_cast<uint32_t>(left) : idleMs;
}

Failure JudgeDeadline(const Deadline& deadline, uint64_t nowMs)
{
    if (deadline.set && nowMs >= deadline.atMs)
        return Fail(deadline.missed, deadline.spanMs);
    return kSuccess;
}

Failure JudgeTimedOutWait(const Deadline& deadline, uint32_t boundMs, uint32_t idleMs)
{
    if (deadline.set && boundMs < idleMs)
        return Fail(deadline.missed, deadline.spanMs);
    return Fail(Reason::ReceiveTimedOut, idleMs);
}
