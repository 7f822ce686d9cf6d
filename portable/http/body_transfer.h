#pragma once
#include "http/body_sink.h"
#include "http/deadline.h"
#include "diagnosis/failure.h"
#include "http/fetch_limits.h"
#include "http/http_reply.h"
#include "http/speed_floor.h"

#include <cstddef>
#include <cstdint>

// One body as it arrives, the same whichever transport brings it: which of
// the bytes belong to the body, the sink they go to, the speed floor and the
// deadline for the whole body (the record's, or a named package's budget).
struct BodyTransfer {
    BodyPlan plan;
    uint64_t received;  // body bytes handed to the sink
    SpeedWindow speed;
    Deadline deadline;  // the whole body's; bounds every wait for its data (see WaitBoundMs)
};

// The reply's head has been read at `nowMs`: judges it against the caps and
// what is expected (see PlanBody), tells the sink that a body begins and
// starts the speed window. The body's deadline: the limits' body deadline
// from `nowMs` on; without one, for a body whose size is named, its budget
// (PackageBudgetMs) from `attemptStartMs` on, the whole attempt's bound.
Failure BeginBody(const ReplyHead& head, const FetchLimits& limits, const BodyExpectation& expected,
                  uint64_t resumeFrom, uint64_t attemptStartMs, uint64_t nowMs, BodySink& sink,
                  BodyTransfer& transfer);

// `length` bytes arrived at `nowMs`: the body's part of them goes to the
// sink, and a transfer that fell below the floor or is not whole by its
// deadline fails.
Failure TakePiece(BodyTransfer& transfer, const char* data, size_t length, uint64_t nowMs, BodySink& sink);

// True when the whole body has arrived, without waiting for the close.
bool BodyDone(const BodyTransfer& transfer);

// The stream ended (the connection closed): whole, or short.
Failure EndBody(const BodyTransfer& transfer);
