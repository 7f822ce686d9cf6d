#pragma once
#include "http/body_sink.h"
#include "diagnosis/failure.h"
#include "http/fetch_limits.h"

#include <cstdint>

// A resource on the update server.
struct HttpTarget {
    const char* host;
    int32_t port;  // only the low 16 bits name the port
    const char* path;
};

// Fetches the target with one HTTP/1.0 GET over a fresh connection and hands
// the body to `sink`. Succeeds only when a 200 reply passed every rule of the
// body (its caps, the size expected) and arrived whole. With `resumeFrom`
// above 0, asks for the bytes from there on; a 206 that fits continues them
// (see PlanBody).
Failure FetchBody(const HttpTarget& target, const FetchLimits& limits, const BodyExpectation& expected,
                  uint64_t resumeFrom, BodySink& sink);
