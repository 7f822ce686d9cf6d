#pragma once
#include "diagnosis/failure.h"

#include <functional>

// Runs `attempt` (given its number, from 0) until it succeeds, fails for a
// reason another attempt would meet again, or has been tried as often as
// allowed, pausing as the retry policy says between attempts (1, 2 and 4 s
// with jitter, or what a busy server asks for). Each failed attempt that
// is tried again leaves a diagnosis line "<group> attempt N", the group of
// its failure's reason. Returns the last attempt's result.
Failure FetchWithRetries(const std::function<Failure(int attempt)>& attempt);
