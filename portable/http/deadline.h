#pragma once
#include "diagnosis/failure.h"

#include <cstdint>

// A step of an attempt that must be over by a fixed time, however the
// server paces its bytes: a bound per receive alone lets a server that sends
// one byte now and then hold the player for as long as it likes. Times are
// milliseconds of any monotonic clock, passed in by the caller.
struct Deadline {
    bool set;         // false: the step has no deadline
    uint64_t atMs;
    uint32_t spanMs;  // how long the step was given, for the diagnosis
    Reason missed;    // what an attempt that misses it fails with
};

// A deadline `spanMs` after `nowMs`; a span of 0 sets none.
Deadline StartDeadline(Reason missed, uint32_t spanMs, uint64_t nowMs);

// How long the next wait for data may last: the idle bound, or the time
// left when the deadline comes sooner. 0 when the deadline has passed (no
// wait may start: 0 means "no time-out" to a socket).
uint32_t WaitBoundMs(const Deadline& deadline, uint32_t idleMs, uint64_t nowMs);

// The deadline's failure once it has passed, success before.
Failure JudgeDeadline(const Deadline& deadline, uint64_t nowMs);

// What a wait that timed out means: a wait bounded by less than the idle
// bound was cut short by the deadline; any other one met the idle bound.
// Judged by the bound, not the clock, which may read a tick early.
Failure JudgeTimedOutWait(const Deadline& deadline, uint32_t boundMs, uint32_t idleMs);
