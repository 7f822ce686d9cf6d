#pragma once
#include <cstdint>

// Bounds of one fetch. Renewer has no settings for them; tests pass smaller
// ones to see the bounds work without waiting out the real ones.
struct FetchLimits {
    uint32_t connectTimeoutMs;
    uint32_t idleTimeoutMs;  // a receive that waits this long for data fails
    uint64_t bodyCap;        // no body may be longer, whatever the reply announces
    // A server that trickles a byte now and then never trips the idle bound:
    // fewer than `floorBytes` in any `floorWindowMs` after the head fails the
    // attempt. 0 bytes: no floor.
    uint32_t floorBytes;
    uint32_t floorWindowMs;
};

constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kIdleTimeoutMs = 30000;
constexpr FetchLimits kRecordFetchLimits = {kConnectTimeoutMs, kIdleTimeoutMs, 64ull * 1024, 0, 0};
constexpr FetchLimits kPackageFetchLimits = {kConnectTimeoutMs, kIdleTimeoutMs, 4ull * 1024 * 1024 * 1024,
                                             4096, 60000};

// What the caller knows of the body in advance: the size the record names.
struct BodyExpectation {
    bool sizeNamed;
    uint64_t size;
};

constexpr BodyExpectation kNothingExpected = {false, 0};
