// Fuzzes the run log's cut back to its newest runs and its lines: whatever a
// log holds (a player may edit it, a write may be cut short), what is kept is
// the end of its whole lines, within the budget, and begins a run; and a line
// is one line within its bound.
#include "diagnosis/run_log_text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool fromLineStart = (data[0] & 1) != 0;
    const size_t budget = data[1] * 4u;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::string kept = KeepNewestRuns(text, fromLineStart, budget);
    if (kept.size() > budget)
        std::abort();
    if (!kept.empty()) {
        const size_t lastLineEnd = text.rfind('\n');
        const size_t keptFrom = lastLineEnd + 1 - kept.size();
        if (lastLineEnd == std::string::npos || kept.size() > lastLineEnd + 1 ||
            text.compare(keptFrom, kept.size(), kept) != 0 || kept.back() != '\n' ||
            !BeginsRun(kept.data(), kept.find('\n')))
            std::abort();
        if (keptFrom == 0 ? !fromLineStart : text[keptFrom - 1] != '\n')
            std::abort();
        // What is kept is kept again whole: a second cut changes nothing.
        if (KeepNewestRuns(kept, true, budget) != kept)
            std::abort();
    }

    const std::string line = RunLogLine(text);
    if (line.size() > kRunLogLineMost || line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)
        std::abort();
    for (size_t i = 0; i + 2 < line.size(); ++i) {
        if (line[i] < 0x20 || line[i] >= 0x7F)
            std::abort();
    }
    return 0;
}
