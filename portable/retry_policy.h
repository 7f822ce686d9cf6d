#pragma once
#include "failure.h"

// A fetch is tried at most this often within one run.
constexpr int kFetchAttempts = 4;

// The pause before attempt `attempt` (counted from 0): none before the
// first, then 1, 2 and 4 seconds.
uint32_t PauseBeforeAttemptMs(int attempt);

// True for failures of the connection or the transfer, which another attempt
// may not meet; false for a reply refused on its merits (a status, a
// malformed head, a length that disagrees), which would only come again, and
// for failures on this PC (a disk, memory).
bool IsRetryable(Reason reason);
