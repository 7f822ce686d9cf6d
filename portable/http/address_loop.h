#pragma once
#include "diagnosis/failure.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// How long an address that does not answer is given while others remain.
constexpr uint32_t kSilentAddressWaitMs = 3000;

// One connection attempt to address `index`, waiting at most `waitMs`:
// success, ConnectTimedOut when the address stayed silent, any other
// failure (refused, unreachable, no socket) at once.
using AddressConnector = std::function<Failure(size_t index, uint32_t waitMs)>;

// Tries the `count` addresses a name resolved to, in the order given, all
// within `boundMs` of the first try (`clockMs` reads a millisecond clock).
// An address that fails gives way to the next at once, a silent one after
// kSilentAddressWaitMs while others remain; the last is given all the time
// left. `connected` is the index that answered. When none did: the last
// address's failure, a silence as ConnectTimedOut with the time spent.
Failure ConnectInOrder(size_t count, uint32_t boundMs, const std::function<uint64_t()>& clockMs,
                       const AddressConnector& connector, size_t& connected);
