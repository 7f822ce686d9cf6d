#pragma once
#include "diagnosis/failure.h"
#include "http/retry_after.h"

#include <cstdint>

// A fetch is tried at most this often within one run, whether its attempts
// failed on the connection or on a busy server.
constexpr int kFetchAttempts = 4;

// The pause before attempt `attempt` (counted from 0) after `previous`
// failed: none before the first. A busy server's Retry-After sets it (capped
// when it was read); otherwise 1, 2 and 4 s, each stretched by up to half
// as much again by `draw` (in [0, 1)), so that players who failed together
// do not all come back in the same second.
uint32_t PauseBeforeAttemptMs(int attempt, const Failure& previous, double draw);

// A draw in [0, 1) from a 64-bit random state, which it advances
// (splitmix64). Seeded from the clock and the process, it differs between
// players; a test seeds it with a constant.
double NextDraw(uint64_t& state);

// True for failures of the connection or the transfer, which another attempt
// may not meet, and for a server that said it is busy; false for a reply
// refused on its merits (a status, a malformed head, a length that
// disagrees), which would only come again, and for failures on this PC (a
// disk, memory).
bool IsRetryable(Reason reason);

/* Every request a fetch repeats, by these rules, in this order, after a
   request that failed:
     1. a range the server refused       the whole body at once: the same
                                         attempt, no pause, no line
     2. a body that came whole and       pieced together from several
        failed its check                 transfers, once per fetch: the whole
                                         body anew, the attempts counted
                                         anew, no pause, the line "pieced";
                                         otherwise the failure stands
     3. a failure IsRetryable names      the next attempt, while fewer than
                                         kFetchAttempts were made, after
                                         PauseBeforeAttemptMs, the line
                                         "attempt N"; otherwise it stands
     4. any other failure                stands
   A request that is not the whole body asks for what the kept bytes do not
   hold yet, where the fetch keeps any. */

// One request of a fetch.
struct FetchRequest {
    int attempt;       // from 0; counted anew when the fetch starts over
    bool whole;        // asks for the whole body, whatever bytes are kept
    bool startedOver;  // the fetch started over once already (rule 2)
    uint32_t pauseMs;  // the pause before it
};

constexpr FetchRequest kFirstRequest = {0, false, false, 0};

// How a request ended.
struct RequestOutcome {
    Failure failure;
    // The body came whole and `failure` is its check's; `pieced`: it was put
    // together from more than one transfer.
    bool checked = false;
    bool pieced = false;
};

// The diagnosis line that goes with another request, as a stage's note.
enum class RetryNote { None, Attempt, Pieced };

// What follows a request that failed: another one (`again`), or the
// failure stands. `draw` (in [0, 1)) stretches the pause of rule 3.
struct RetryDecision {
    bool again;
    FetchRequest next;
    RetryNote note;
};

RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw);
