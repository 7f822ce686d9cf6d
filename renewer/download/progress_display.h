#pragma once
#include "console/progress.h"

#include <cstdint>

// The download's percentage on one console line: the opening line when the
// body begins, a line for each new percentage (paced), the closing line when
// the body is complete. The console must be open.
class ProgressDisplay {
public:
    void show(uint64_t received, uint64_t total);
    void finish();
    // A failure message follows: it must not share the progress line.
    void interrupt();

private:
    bool opened_ = false;
    bool finished_ = false;
    ProgressPacer pacer_ = {0, 0};
};
