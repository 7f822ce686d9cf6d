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
                                         attempt at the same place, no pause,
                                         no line; with several places, a 404
                                         or 410 to it is that place's (rule 4)
     2. a body that came whole and       pieced together from several
        failed its check                 transfers, once per fetch: the whole
                                         body anew from the first place left,
                                         the attempts counted anew for the
                                         places left, no pause, the line
                                         "pieced"; pieced again, it
                                         stands; of one transfer, rule 3
     3. a failure on this PC             stands: every place would meet it
        (EndsEveryPlace)
     4. any other failure                the next attempt, at the next place
                                         left, while fewer than the fetch's
                                         budget were made; otherwise the
                                         first place's last failure stands
   A fetch goes round its places (one, or a first and up to three more:
   further record URLs, package mirrors) in their order and begins again at
   the first left: place 0, 1, ..., 0, 1, ... Its budget is kFetchAttempts
   attempts and one more for each place after the first. A failure
   IsRetryable names leaves its place in the round; any other is that place's
   answer for good (a status, a record that fails its checks, bytes that are
   not the package), and the place is dropped for the rest of the fetch. Within
   a round the next place is asked at once; the first of the next round after
   the pause PauseBeforeAttemptMs gives for the round's number, jittered by
   `draw`. A place whose last answer was a busy reply with Retry-After is
   asked no earlier than that names, and without any other pause: the
   Retry-After is that place's alone. With one place every attempt begins a
   round: 1, 2 and 4 s, a busy reply's Retry-After in their place, and only
   what IsRetryable names is tried again, as ever.
   A request that is not the whole body asks for what the kept bytes do not
   hold yet, where the fetch keeps any, at whichever place it goes to. */

// The most places one fetch goes round.
constexpr int kMostFetchPlaces = 4;

// One request of a fetch.
struct FetchRequest {
    int attempt;       // from 0; counted anew when the fetch starts over
    bool whole;        // asks for the whole body, whatever bytes are kept
    bool startedOver;  // the fetch started over once already (rule 2)
    uint32_t pauseMs;  // the pause before it
    int place;         // which place it asks, from 0
    int round;         // how often the round of places began again, from 0
};

constexpr FetchRequest kFirstRequest = {0, false, false, 0, 0, 0};

// How a request ended.
struct RequestOutcome {
    Failure failure;
    // The body came whole and `failure` is its check's; `pieced`: it was put
    // together from more than one transfer.
    bool checked = false;
    bool pieced = false;
};

// What a fetch knows of its places between requests: which answered for
// good, when a busy one may be asked again, and what each failed with last.
struct FetchPlaces {
    int count;
    int attemptsAllowed;
    bool dropped[kMostFetchPlaces];
    bool retryAfterNamed[kMostFetchPlaces];
    uint64_t retryAtMs[kMostFetchPlaces];  // on the clock DecideRetry is given
    Failure last[kMostFetchPlaces];
};

// A fetch's places before its first request: `count` of them, 1 to
// kMostFetchPlaces.
FetchPlaces StartFetchPlaces(int count);

// A failure that every place would meet alike: this PC's (the disk, memory,
// Winsock or WinHTTP missing, the keys Renewer.exe carries, the release
// sequence it keeps). It ends the fetch at once, whatever places are left.
bool EndsEveryPlace(Reason reason);

// The diagnosis line that goes with a failed request, as a stage's note.
enum class RetryNote { None, Attempt, Pieced };

// What follows a request that failed: another one (`again`), or the fetch
// ends with `standing`. `draw` (in [0, 1)) stretches the pause of a new
// round; `nowMs` is the clock a busy place's Retry-After is counted on.
struct RetryDecision {
    bool again;
    FetchRequest next;
    RetryNote note;
    Failure standing;
};

RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw, uint64_t nowMs,
                          FetchPlaces& places);

// The same for a fetch of one place.
RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw);
