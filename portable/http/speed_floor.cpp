/*
 * Checks that a transfer keeps up a minimum byte rate over a sliding window. StartSpeedWindow is
 * called when the head is accepted, CountBytes after each receive, and JudgeSpeed when a verdict
 * is wanted. Bytes go into a ring of slices, each tagged with its absolute slice number, so stale
 * entries are reset on reuse and ignored when judged.
 */
#include "http/speed_floor.h"

namespace {

uint64_t SliceAt(const SpeedWindow& window, uint64_t nowMs)
{
    return (nowMs - window.startMs) / window.sliceMs;
}

}  // namespace

SpeedWindow StartSpeedWindow(uint32_t floorBytes, uint32_t windowMs, uint64_t nowMs)
{
    SpeedWindow window = {};
    window.floorBytes = floorBytes;
    window.windowMs = windowMs;
    window.startMs = nowMs;
    // Example: a 30000 ms window gives 500 ms slices. A window under 60 ms gets 1 ms slices rather
    // than dividing by zero.
    window.sliceMs = windowMs / kSpeedSlices > 0 ? windowMs / kSpeedSlices : 1;
    for (uint64_t& index : window.sliceIndex)
        index = UINT64_MAX;  // counts no slice yet
    return window;
}

void CountBytes(SpeedWindow& window, uint64_t nowMs, uint64_t bytes)
{
    // A clock reading before the start counts into the first slice.
    if (nowMs < window.startMs)
        nowMs = window.startMs;
    const uint64_t slice = SliceAt(window, nowMs);
    const size_t entry = static_cast<size_t>(slice % kSpeedSlices);
    // The entry last held the slice kSpeedSlices earlier (or none), so its count is discarded.
    if (window.sliceIndex[entry] != slice) {
        window.sliceIndex[entry] = slice;
        window.bytes[entry] = 0;
    }
    window.bytes[entry] += bytes;
}

Failure JudgeSpeed(const SpeedWindow& window, uint64_t nowMs)
{
    // Judging starts only once a full window has passed since the start.
    if (window.floorBytes == 0 || nowMs < window.startMs || nowMs - window.startMs < window.windowMs)
        return kSuccess;
    const uint64_t slice = SliceAt(window, nowMs);
    uint64_t recent = 0;
    for (int i = 0; i < kSpeedSlices; ++i) {
        // Entries of the last kSpeedSlices slices, the current one included.
        if (window.sliceIndex[i] != UINT64_MAX && window.sliceIndex[i] + kSpeedSlices > slice)
            recent += window.bytes[i];
    }
    if (recent < window.floorBytes)
        return Fail(Reason::SpeedTooLow, recent, window.windowMs);
    return kSuccess;
}
