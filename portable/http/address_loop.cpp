/*
 * Tries a resolved name's addresses one after another within one overall bound, reading the clock
 * itself and leaving each connection attempt to the caller's connector.
 */
#include "http/address_loop.h"

Failure ConnectInOrder(size_t count, uint32_t boundMs, const std::function<uint64_t()>& clockMs,
                       const AddressConnector& connector, size_t& connected)
{
    const uint64_t start = clockMs();
    // With no addresses the loop never runs, and HostNotFound comes back.
    Failure failure = Fail(Reason::HostNotFound);
    for (size_t index = 0; index < count; ++index) {
        const uint64_t elapsed = clockMs() - start;
        if (elapsed >= boundMs)
            return Fail(Reason::ConnectTimedOut, elapsed);
        const uint32_t left = static_cast<uint32_t>(boundMs - elapsed);
        const bool othersRemain = index + 1 < count;
        // Example: boundMs 15000 and 2000 spent: an address with others after it gets 3000, the
        // last gets all 13000.
        const uint32_t waitMs = othersRemain && left > kSilentAddressWaitMs ? kSilentAddressWaitMs : left;
        failure = connector(index, waitMs);
        if (!failure.failed()) {
            connected = index;
            return kSuccess;
        }
    }
    if (failure.reason == Reason::ConnectTimedOut)
        return Fail(Reason::ConnectTimedOut, clockMs() - start);
    return failure;
}
