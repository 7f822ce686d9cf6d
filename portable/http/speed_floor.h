#pragma once
#include "diagnosis/failure.h"

#include <cstdint>

// Counts a transfer's bytes in the last window, in slices of a sixtieth of
// the window each, so the memory stays fixed however many receives there
// are. Times are milliseconds of any monotonic clock.
constexpr int kSpeedSlices = 60;

struct SpeedWindow {
    uint32_t floorBytes;   // 0: no floor
    uint32_t windowMs;
    uint64_t startMs;      // when the reply's head was accepted
    uint64_t sliceMs;
    uint64_t bytes[kSpeedSlices];
    uint64_t sliceIndex[kSpeedSlices];  // which slice each entry counts, to spot stale entries
};

SpeedWindow StartSpeedWindow(uint32_t floorBytes, uint32_t windowMs, uint64_t nowMs);

void CountBytes(SpeedWindow& window, uint64_t nowMs, uint64_t bytes);

// SpeedTooLow once a whole window has passed since the head and the last
// window brought fewer bytes than the floor.
Failure JudgeSpeed(const SpeedWindow& window, uint64_t nowMs);
