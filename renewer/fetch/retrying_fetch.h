#pragma once
#include "diagnosis/failure.h"
#include "http/retry_policy.h"

#include <functional>

// The one loop that repeats a request: runs `request` (given what the retry
// policy asks for) until it succeeds or the policy lets its failure stand
// (see DecideRetry: a refused range, a pieced body that failed its check,
// 1, 2 and 4 s with jitter or what a busy server asks for between
// attempts). Each request that is followed by another for a failure leaves
// a diagnosis line "<group> attempt N" or "<group> pieced", the group of its
// failure's reason. Returns the last request's result.
Failure FetchWithRetries(const std::function<RequestOutcome(const FetchRequest& request)>& request);
