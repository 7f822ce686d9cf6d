/*
 * Carries one reply body through a BodyTransfer. BeginBody plans the body, tells the sink and
 * starts the speed window and deadline. TakePiece is then called for each received piece, and
 * BodyDone or EndBody decides when the body is whole.
 */
#include "http/body_transfer.h"

namespace {

Deadline BodyDeadline(const FetchLimits& limits, const BodyExpectation& expected, uint64_t attemptStartMs,
                      uint64_t nowMs)
{
    // A set body deadline, or an unnamed size, counts from the head (a 0 span sets none). A named
    // size without one gets its budget from the attempt's start, so time spent on the head uses up
    // part of it.
    if (limits.bodyDeadlineMs != 0 || !expected.sizeNamed)
        return StartDeadline(Reason::RecordTooSlow, limits.bodyDeadlineMs, nowMs);
    return StartDeadline(Reason::PackageTooSlow, PackageBudgetMs(expected.size, limits), attemptStartMs);
}

}  // namespace

Failure BeginBody(const ReplyHead& head, const FetchLimits& limits, const BodyExpectation& expected,
                  uint64_t resumeFrom, uint64_t attemptStartMs, uint64_t nowMs, BodySink& sink,
                  BodyTransfer& transfer)
{
    BodyPlan plan;
    Failure failure = PlanBody(head, limits.bodyCap, expected, resumeFrom, plan);
    if (failure.failed())
        return failure;
    failure = sink.begin(plan.offset, plan.total);
    if (failure.failed())
        return failure;
    transfer.plan = plan;
    transfer.received = 0;
    transfer.speed = StartSpeedWindow(limits.floorBytes, limits.floorWindowMs, nowMs);
    transfer.deadline = BodyDeadline(limits, expected, attemptStartMs, nowMs);
    return kSuccess;
}

Failure TakePiece(BodyTransfer& transfer, const char* data, size_t length, uint64_t nowMs, BodySink& sink)
{
    // Every arrived byte counts toward the speed floor, including those past an announced length
    // that the plan drops.
    CountBytes(transfer.speed, nowMs, length);
    uint64_t take = 0;
    Failure failure = TakeBodyBytes(transfer.plan, transfer.received, length, take);
    if (failure.failed())
        return failure;
    if (take > 0) {
        failure = sink.write(data, static_cast<size_t>(take));
        if (failure.failed())
            return failure;
    }
    transfer.received += take;
    // A body completed by this piece succeeds even past its deadline or below the floor.
    if (BodyDone(transfer))
        return kSuccess;
    failure = JudgeDeadline(transfer.deadline, nowMs);
    if (failure.failed())
        return failure;
    return JudgeSpeed(transfer.speed, nowMs);
}

bool BodyDone(const BodyTransfer& transfer)
{
    return BodyComplete(transfer.plan, transfer.received);
}

Failure EndBody(const BodyTransfer& transfer)
{
    return JudgeBodyAtClose(transfer.plan, transfer.received);
}
