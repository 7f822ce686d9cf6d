/*
 * Repeats a request under the retry policy until it succeeds or the policy lets its failure stand,
 * sleeping whatever pause the policy asks for before each try. A FetchRequest starts as
 * kFirstRequest and is replaced by DecideRetry's next request after each failure, while the
 * FetchPlaces state carries the round of places across calls. A random state, seeded once per
 * call, feeds the policy's jitter draws.
 */
#include "fetch/retrying_fetch.h"

#include "diagnosis.h"
#include "program_name.h"

#include <windows.h>

namespace {

// Differs between players who failed in the same second: the counter runs
// at a high rate, and the process number differs too.
uint64_t SeedForPauses()
{
    LARGE_INTEGER counter = {};
    QueryPerformanceCounter(&counter);
    // The counter, the process number shifted into the high 32 bits, and the tick count are mixed
    // with XOR.
    return static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
           GetTickCount64();
}

}  // namespace

Failure FetchWithRetries(const std::vector<std::string>& places,
                         const std::function<RequestOutcome(const FetchRequest& request)>& request)
{
    uint64_t randomState = SeedForPauses();
    const bool several = places.size() > 1;
    FetchPlaces state = StartFetchPlaces(static_cast<int>(places.size()));
    FetchRequest asked = kFirstRequest;
    for (;;) {
        // A pause of 0 skips the Sleep altogether.
        if (asked.pauseMs > 0)
            Sleep(asked.pauseMs);
        const RequestOutcome outcome = request(asked);
        if (!outcome.failure.failed())
            return outcome.failure;
        // The policy is given the tick count of this moment, so it can judge its waits against
        // elapsed time.
        const RetryDecision decision = DecideRetry(asked, outcome, NextDraw(randomState), GetTickCount64(), state);
        if (decision.note == RetryNote::Pieced)
            WriteDiagnosisLine(PiecedLine(kProgramName, outcome.failure));
        else if (several && (decision.note == RetryNote::Attempt || !decision.again))
            WriteDiagnosisLine(AttemptLine(kProgramName, asked.attempt + 1, outcome.failure, places[asked.place]));
        else if (decision.note == RetryNote::Attempt)
            WriteDiagnosisLine(AttemptLine(kProgramName, decision.next.attempt, outcome.failure));
        if (!decision.again)
            return decision.standing;
        asked = decision.next;
    }
}

Failure FetchWithRetries(const std::function<RequestOutcome(const FetchRequest& request)>& request)
{
    // A single empty place keeps places.size() at 1, so `several` is false and places[asked.place]
    // is never read.
    return FetchWithRetries(std::vector<std::string>(1), request);
}
