#pragma once
#include "diagnosis/failure.h"
#include "http/retry_after.h"

#include <cstdint>

// A fetch is tried at most this often within one run, whether its attempts
// failed on the connection or on a busy server.
constexpr int kFetchAttempts = 4;

// The pause before attempt `attempt` (counted from 0) after `previous`
// failed: none before the first. A busy server's Retry-After sets it (capped
// when it was read); otherwise 1, 2 and 4 s, each stretched by up to half
// as much again by `draw` (in [0, 1)), so that players who failed together
// do not all come back in the same second.
uint32_t PauseBeforeAttemptMs(int attempt, const Failure& previous, double draw);

// A draw in [0, 1) from a 64-bit random state, which it advances
// (splitmix64). Seeded from the clock and the process, it differs between
// players; a test seeds it with a constant.
double NextDraw(uint64_t& state);

// True for failures of the connection or the transfer, which another attempt
// may not meet, and for a server that said it is busy; false for a reply
// refused on its merits (a status, a malformed head, a length that
// disagrees), which would only come again, and for failures on this PC (a
// disk, memory).
bool IsRetryable(Reason reason);
