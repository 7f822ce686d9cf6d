#pragma once
#include <cstddef>
#include <cstdint>

// Bounds of one fetch. Renewer has no settings for them; tests pass smaller
// ones to see the bounds work without waiting out the real ones.
struct FetchLimits {
    // The Winsock fetch's name lookup: Windows' resolver may wait far longer
    // for a DNS server that does not answer.
    uint32_t nameLookupTimeoutMs;
    uint32_t connectTimeoutMs;
    uint32_t idleTimeoutMs;  // a receive that waits this long for data fails
    // A server that sends a byte now and then never trips the idle bound:
    // the reply's whole head must arrive within `headDeadlineMs` of the
    // request going out, and the whole body within `bodyDeadlineMs` of the
    // head (0: no deadline; a package has its budget and floor instead).
    uint32_t headDeadlineMs;
    uint32_t bodyDeadlineMs;
    uint64_t bodyCap;        // no body may be longer, whatever the reply announces
    // A package may take long, but not at a trickle: fewer than `floorBytes`
    // in any `floorWindowMs` after the head fails the attempt. 0 bytes: no
    // floor.
    uint32_t floorBytes;
    uint32_t floorWindowMs;
    // Nor for ever at just above the floor: a body whose size the record
    // names must be whole within its budget (PackageBudgetMs) of the
    // attempt's start. 0 bytes a second: no budget.
    uint32_t budgetBytesPerSecond;
    uint32_t budgetBaseMs;
};

constexpr uint32_t kNameLookupTimeoutMs = 15000;
constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kIdleTimeoutMs = 30000;
constexpr uint32_t kHeadDeadlineMs = 30000;
constexpr uint32_t kRecordBodyDeadlineMs = 30000;
// 8 KiB/s is a line a player can wait out: 48 MiB in 1 h 47 min with the
// base. A larger budget only for a larger package.
constexpr uint32_t kPackageBudgetBytesPerSecond = 8192;
constexpr uint32_t kPackageBudgetBaseMs = 300000;
constexpr FetchLimits kRecordFetchLimits = {kNameLookupTimeoutMs, kConnectTimeoutMs, kIdleTimeoutMs, kHeadDeadlineMs,
                                            kRecordBodyDeadlineMs, 64ull * 1024, 0, 0, 0, 0};
constexpr FetchLimits kPackageFetchLimits = {kNameLookupTimeoutMs, kConnectTimeoutMs, kIdleTimeoutMs,
                                             kHeadDeadlineMs, 0, 4ull * 1024 * 1024 * 1024, 4096, 60000,
                                             kPackageBudgetBytesPerSecond, kPackageBudgetBaseMs};

// WinHTTP connects as part of sending, looks up the proxy and follows
// redirects on the way: from an attempt's start, everything up to its final
// reply's head is given the connect bound and the head's deadline together
// (0: no bound).
constexpr uint32_t WinHttpHeadSpanMs(const FetchLimits& limits)
{
    return limits.headDeadlineMs == 0 ? 0 : limits.connectTimeoutMs + limits.headDeadlineMs;
}

// The time a package of `size` bytes is given, from its attempt's start:
// the size at the budget's rate, rounded up, plus the base; at most
// UINT32_MAX ms (seven weeks), whatever a test's rate makes of a large size.
// 0: no budget.
constexpr uint32_t PackageBudgetMs(uint64_t size, const FetchLimits& limits)
{
    if (limits.budgetBytesPerSecond == 0)
        return 0;
    const uint64_t rate = limits.budgetBytesPerSecond;
    const uint64_t whole = size / rate;
    const uint64_t rest = size % rate;
    const uint64_t most = UINT32_MAX;
    if (whole > most / 1000)
        return UINT32_MAX;
    const uint64_t transferMs = whole * 1000 + (rest * 1000 + rate - 1) / rate;
    const uint64_t budget = transferMs + limits.budgetBaseMs;
    return budget > most ? UINT32_MAX : static_cast<uint32_t>(budget);
}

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
