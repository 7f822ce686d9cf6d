#pragma once
#include <cstddef>
#include <cstdint>

// Bounds of one fetch. Renewer has no settings for them; tests pass smaller
// ones to see the bounds work without waiting out the real ones.
struct FetchLimits {
    uint32_t connectTimeoutMs;
    uint32_t idleTimeoutMs;  // a receive that waits this long for data fails
    // A server that sends a byte now and then never trips the idle bound:
    // the reply's whole head must arrive within `headDeadlineMs` of the
    // request going out, and the whole body within `bodyDeadlineMs` of the
    // head (0: no deadline; a package has its speed floor instead).
    uint32_t headDeadlineMs;
    uint32_t bodyDeadlineMs;
    uint64_t bodyCap;        // no body may be longer, whatever the reply announces
    // A package may take long, but not at a trickle: fewer than `floorBytes`
    // in any `floorWindowMs` after the head fails the attempt. 0 bytes: no
    // floor.
    uint32_t floorBytes;
    uint32_t floorWindowMs;
};

constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kIdleTimeoutMs = 30000;
constexpr uint32_t kHeadDeadlineMs = 30000;
constexpr uint32_t kRecordBodyDeadlineMs = 30000;
constexpr FetchLimits kRecordFetchLimits = {kConnectTimeoutMs, kIdleTimeoutMs, kHeadDeadlineMs, kRecordBodyDeadlineMs,
                                            64ull * 1024, 0, 0};
constexpr FetchLimits kPackageFetchLimits = {kConnectTimeoutMs, kIdleTimeoutMs, kHeadDeadlineMs, 0,
                                             4ull * 1024 * 1024 * 1024, 4096, 60000};

// What one receive takes at most, through Winsock or WinHTTP.
constexpr size_t kReceiveBufferSize = 1048576;
// The Winsock fetch's socket buffer for received data, fixed and large: with
// the kernel's automatic sizing, some transfers fall into a mode of many
// small receives, and under Wine every receive is a round trip to its server.
constexpr int kSocketReceiveBufferBytes = 8 * 1024 * 1024;
// The most a reply's head may hold. The Winsock fetch gathers the whole head
// in its receive buffer, so that buffer sets the bound, and WinHTTP is held
// to the same: a reply must not pass through one transport and fail the other.
constexpr size_t kMaxHeadBytes = kReceiveBufferSize;

// What the caller knows of the body in advance: the size the record names.
struct BodyExpectation {
    bool sizeNamed;
    uint64_t size;
};

constexpr BodyExpectation kNothingExpected = {false, 0};
