/*
 * Calls `attempt` up to kFetchAttempts times, pausing before each one, the first included, until
 * it succeeds or fails for a reason that is not retryable.
 */
#include "retrying_fetch.h"

#include "diagnosis.h"
#include "retry_policy.h"

#include <windows.h>

#include <string>

Failure FetchWithRetries(const char* stage, const std::function<Failure(int attempt)>& attempt)
{
    Failure failure;
    for (int number = 0; number < kFetchAttempts; ++number) {
        Sleep(PauseBeforeAttemptMs(number));
        failure = attempt(number);
        if (!failure.failed() || !IsRetryable(failure.reason))
            return failure;
        // The last failure goes back to the caller unwritten; each earlier one gets its own
        // diagnosis line.
        if (number + 1 < kFetchAttempts) {
            const std::string attemptStage = std::string(stage) + " attempt " + std::to_string(number + 1);
            WriteDiagnosis("renewer", attemptStage.c_str(), failure);
        }
    }
    return failure;
}
