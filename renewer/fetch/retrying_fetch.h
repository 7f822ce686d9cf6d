#pragma once
#include "diagnosis/failure.h"
#include "http/retry_policy.h"

#include <functional>
#include <string>
#include <vector>

// The one loop that repeats a request: runs `request` (given what the retry
// policy asks for, the place included) until it succeeds or the policy lets
// a failure stand (see DecideRetry: a refused range, a pieced body that
// failed its check, the round of places, 1, 2 and 4 s with jitter between
// rounds or what a busy place asks for). `places` names the fetch's places
// for its diagnosis lines, at most kMostFetchPlaces of them, as
// UrlForDiagnosis shows them. With one place, each request that is followed by
// another for a failure leaves a line "<group> attempt N" or "<group>
// pieced", the group of its failure's reason; with several, every failed
// attempt leaves "<group> attempt N at <place>". Returns the failure the
// policy lets stand, or success.
Failure FetchWithRetries(const std::vector<std::string>& places,
                         const std::function<RequestOutcome(const FetchRequest& request)>& request);

// The same for a fetch of one place.
Failure FetchWithRetries(const std::function<RequestOutcome(const FetchRequest& request)>& request);
