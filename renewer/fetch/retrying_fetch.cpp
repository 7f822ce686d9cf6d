#include "fetch/retrying_fetch.h"

#include "diagnosis.h"
#include "http/retry_policy.h"

#include <windows.h>

#include <string>

namespace {

// Differs between players who failed in the same second: the counter runs
// at a high rate, and the process number differs too.
uint64_t SeedForPauses()
{
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    return static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
           GetTickCount64();
}

}  // namespace

Failure FetchWithRetries(const std::function<Failure(int attempt)>& attempt)
{
    uint64_t randomState = SeedForPauses();
    Failure failure;
    for (int number = 0; number < kFetchAttempts; ++number) {
        if (number > 0)
            Sleep(PauseBeforeAttemptMs(number, failure, NextDraw(randomState)));
        failure = attempt(number);
        if (!failure.failed() || !IsRetryable(failure.reason))
            return failure;
        if (number + 1 < kFetchAttempts)
            WriteDiagnosisLine(AttemptLine("renewer", number + 1, failure));
    }
    return failure;
}
