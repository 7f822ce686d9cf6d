#include "http/retry_policy.h"

uint32_t PauseBeforeAttemptMs(int attempt, const Failure& previous, double draw)
{
    if (attempt <= 0)
        return 0;
    if (previous.reason == Reason::ServerBusy && previous.b != kNoRetryAfter)
        return previous.b < kRetryAfterCapMs ? static_cast<uint32_t>(previous.b) : kRetryAfterCapMs;
    const uint32_t nominal = 1000u << (attempt - 1);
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

RetryDecision DecideRetry(const FetchRequest& request, const RequestOutcome& outcome, double draw)
{
    const Reason reason = outcome.failure.reason;
    if (reason == Reason::RangeRefused && !request.whole)
        return {true, {request.attempt, true, request.startedOver, 0}, RetryNote::None};
    if (outcome.checked) {
        if (outcome.pieced && !request.startedOver)
            return {true, {0, true, true, 0}, RetryNote::Pieced};
        return {false, request, RetryNote::None};
    }
    const int next = request.attempt + 1;
    if (IsRetryable(reason) && next < kFetchAttempts)
        return {true, {next, false, request.startedOver, PauseBeforeAttemptMs(next, outcome.failure, draw)},
                RetryNote::Attempt};
    return {false, request, RetryNote::None};
}
