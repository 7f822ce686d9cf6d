/*
 * Decides how a failed fetch is retried: the pause before each numbered attempt, doubling from one
 * second, and which failure reasons earn another attempt.
 */
#include "retry_policy.h"

uint32_t PauseBeforeAttemptMs(int attempt)
{
    // Attempt 3 gives 1000 << 2 = 4000 ms; attempt 0 or below gives no pause.
    return attempt <= 0 ? 0 : 1000u << (attempt - 1);
}

bool IsRetryable(Reason reason)
{
    switch (reason) {
    case Reason::ConnectFailed:
    case Reason::ConnectTimedOut:
    case Reason::SendFailed:
    case Reason::ClosedBeforeHead:
    case Reason::ReceiveTimedOut:
    case Reason::HeadTooSlow:
    case Reason::RecordTooSlow:
    case Reason::ReceiveFailed:
    case Reason::ConnectionReset:
    case Reason::ClosedShort:
    case Reason::SpeedTooLow:
    case Reason::WinHttpConnectFailed:
    case Reason::WinHttpReceiveFailed:
        return true;
    default:
        return false;
    }
}
