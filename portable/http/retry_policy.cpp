/*
 * Decides, after each failed request of a fetch, whether another request follows and how it is
 * shaped. StartFetchPlaces builds the per-fetch state once, and DecideRetry is then called after
 * every failure with that same FetchPlaces, which it updates: dropped places, Retry-After
 * deadlines and each place's last failure. IsRetryable and EndsEveryPlace sort failure reasons.
 * PauseBeforeAttemptMs gives the jittered pause before a new round, and NextDraw supplies the
 * jitter from a caller-held state.
 */
#include "http/retry_policy.h"

uint32_t PauseBeforeAttemptMs(int attempt, const Failure& previous, double draw)
{
    if (attempt <= 0)
        return 0;
    // For ServerBusy, `b` carries the pause the Retry-After asked for, and it replaces the backoff
    // entirely.
    if (previous.reason == Reason::ServerBusy && previous.b != kNoRetryAfter)
        return previous.b < kRetryAfterCapMs ? static_cast<uint32_t>(previous.b) : kRetryAfterCapMs;
    // Doubles per attempt: attempts 1, 2 and 3 give 1000, 2000 and 4000 ms. With attempt 2 and
    // draw 0.5 the result is 2000 + 0.5 * 1000 = 2500 ms.
    const uint32_t nominal = 1000u << (attempt - 1);
    // The negated comparison also catches NaN, so any draw outside [0, 1) adds no jitter.
    if (!(draw >= 0.0 && draw < 1.0))
        draw = 0.0;
    return nominal + static_cast<uint32_t>(draw * (nominal / 2));
}

double NextDraw(uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits: every value exact in a double, 1.0 never reached.
    return static_cast<double>(z >> 11) / 9007199254740992.0;
}

bool IsRetryable(Reason reason)
{
    switch (reason) {
    case Reason::NameLookupTimedOut:  // a resolver that is slow now may answer later, like a silent server
    case Reason::ConnectFailed:
    case Reason::ConnectTimedOut:
    case Reason::SendFailed:
    case Reason::ClosedBeforeHead:
    case Reason::ServerBusy:
    case Reason::ReceiveTimedOut:
    case Reason::HeadTooSlow:
    case Reason::RecordTooSlow:
    case Reason::ReceiveFailed:
    case Reason::ConnectionReset:
    case Reason::ClosedShort:
    case Reason::SpeedTooLow:
    case Reason::PackageTooSlow:  // resumed, as a transfer below the floor is
    case Reason::WinHttpConnectFailed:
    case Reason::WinHttpReceiveFailed:
        return true;
    default:
        return false;
    }
}

bool EndsEveryPlace(Reason reason)
{
    switch (reason) {
    case Reason::WinsockUnavailable:
    case Reason::SocketFailed:
    case Reason::WinHttpUnavailable:
    case Reason::OutOfMemory:
    case Reason::PublicKeyUnusable:
    case Reason::ProductUnusable:
    case Reason::CryptoFailed:
    case Reason::KeptSequenceUnreadable:
    case Reason::ScratchFileFailed:
    case Reason::ScratchWriteFailed:
    case Reason::ScratchReadFailed:
    case Reason::ScratchLengthDiffers:
    case Reason::HashUnavailable:
        return true;
    default:
        return false;
    }
}

FetchPlaces StartFetchPlaces(int count)
{
    FetchPlaces places = {};
    // Clamped to 1..kMostFetchPlaces, so every place index stays within the fixed arrays.
    places.count = count < 1 ? 1 : count > kMostFetchPlaces ? kMostFetchPlaces : count;
    // Example: 3 places give 4 + 3 - 1 = 6 attempts.
    places.attemptsAllowed = kFetchAttempts + places.count - 1;
    return places;
}

namespace {

bool IsGoneStatus(uint64_t status)
{
    return status == 404 || status == 410;
}

// The first place left after `place`, going round; -1 when none is left.
int NextPlaceLeft(const FetchPlaces& places, int place)
{
    for (int step = 1; step <= places.count; ++step) {
        // Wraps round: from place 2 of 3 it checks 0, 1, then 2 itself. A sole undropped place is
        // therefore its own next.
        const int candidate = (place + step) % places.count;
        if (!places.dropped[candidate])
            return candidate;
    }
    return -1;
}

RetryDecision Stand(const FetchRequest& request, const Failure& standing)
{
    return {false, request, RetryNote::None, standing};
}

}  // namespace

RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw, uint64_t nowMs,
                          FetchPlaces& places)
{
    const Failure& failure = outcome.failure;
    const Reason reason = failure.reason;
    const int place = request.place;
    // Recorded before any rule, so the standing failure that rule 4 returns from place 0 is that
    // place's latest.
    places.last[place] = failure;

    // Rule 1.
    const bool gone = reason == Reason::RangeRefused && IsGoneStatus(failure.a) && places.count > 1;
    // A request that already asked for the whole body falls through to the later rules, so a
    // refused range is retried whole only once.
    if (reason == Reason::RangeRefused && !request.whole && !gone)
        return {true, {request.attempt, true, request.startedOver, 0, place, request.round}, RetryNote::None,
                kSuccess};

    // Rule 2.
    if (outcome.checked && outcome.pieced) {
        if (request.startedOver)
            return Stand(request, failure);
        int left = 0;
        for (int i = 0; i < places.count; ++i)
            left += places.dropped[i] ? 0 : 1;
        // The budget counts only the places still left, and the attempt restarts at 0 in the
        // returned request.
        places.attemptsAllowed = kFetchAttempts + left - 1;
        const int first = places.dropped[0] ? NextPlaceLeft(places, 0) : 0;
        if (first < 0)
            return Stand(request, failure);
        return {true, {0, true, true, 0, first, 0}, RetryNote::Pieced, kSuccess};
    }

    // Rule 3.
    if (EndsEveryPlace(reason))
        return Stand(request, failure);

    // Rule 4.
    if (outcome.checked || !IsRetryable(reason))
        places.dropped[place] = true;
    // Reset on every failure, so a Retry-After from an earlier busy reply no longer delays this
    // place.
    places.retryAfterNamed[place] = reason == Reason::ServerBusy && failure.b != kNoRetryAfter;
    if (places.retryAfterNamed[place])
        places.retryAtMs[place] = nowMs + (failure.b < kRetryAfterCapMs ? failure.b : kRetryAfterCapMs);

    const int attempt = request.attempt + 1;
    const int next = NextPlaceLeft(places, place);
    if (attempt >= places.attemptsAllowed || next < 0)
        return Stand(request, places.last[0]);
    // Going back to an earlier place (or to the only one) begins a round.
    const bool newRound = next <= place;
    // With one place the round equals the attempt, giving pauses of 1, 2 and 4 s.
    const int round = places.count == 1 ? attempt : request.round + (newRound ? 1 : 0);
    uint32_t pauseMs = 0;
    // Only the time still left until the named moment, measured from nowMs, and no backoff on top.
    if (places.retryAfterNamed[next])
        pauseMs = places.retryAtMs[next] > nowMs ? static_cast<uint32_t>(places.retryAtMs[next] - nowMs) : 0;
    else if (newRound)
        pauseMs = PauseBeforeAttemptMs(round, Fail(Reason::None), draw);
    return {true, {attempt, false, request.startedOver, pauseMs, next, round}, RetryNote::Attempt, kSuccess};
}

RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw)
{
    // Fresh state on each call: nothing is kept between calls, and with nowMs 0 a named
    // Retry-After yields its full capped pause.
    FetchPlaces places = StartFetchPlaces(1);
    places.attemptsAllowed = kFetchAttempts;
    return DecideRetry(request, outcome, draw, 0, places);
}
