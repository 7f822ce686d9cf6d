#include "http/winhttp_failure.h"

namespace {

// WinHTTP's error numbers (winhttp.h); stable since Windows XP.
constexpr uint32_t kNotEnoughMemory = 8;
constexpr uint32_t kTimeout = 12002;
constexpr uint32_t kNameNotResolved = 12007;
constexpr uint32_t kCannotConnect = 12029;
constexpr uint32_t kConnectionError = 12030;
constexpr uint32_t kInvalidServerResponse = 12152;
// SEC_E_INCOMPLETE_MESSAGE: Wine's WinHTTP passes this TLS error on when the
// connection ends inside a TLS record, where Windows reports 12030.
constexpr uint32_t kIncompleteTlsRecord = 0x80090318u;
// Wine's WinHTTP also passes some Winsock errors on where Windows reports its
// own: a receive that timed out, a connection reset or aborted.
constexpr uint32_t kWinsockTimedOut = 10060;
constexpr uint32_t kWinsockReset = 10054;
constexpr uint32_t kWinsockAborted = 10053;

// Errors of the TLS handshake and of the server's certificate, proxy's included.
bool IsSecureError(uint32_t error)
{
    switch (error) {
    case 12037:  // certificate date invalid
    case 12038:  // certificate name invalid
    case 12044:  // client certificate needed
    case 12045:  // unknown certificate authority
    case 12057:  // revocation check failed
    case 12157:  // secure channel error
    case 12169:  // invalid certificate
    case 12170:  // certificate revoked
    case 12175:  // secure failure (the flags say which)
    case 12179:  // certificate not for server authentication
    case 12188:  // secure failure at the proxy
        return true;
    default:
        return false;
    }
}

}  // namespace

Failure WinHttpFailure(uint32_t error, WinHttpStep step, uint32_t flags, const FetchLimits& limits)
{
    if (error == kNotEnoughMemory)
        return Fail(Reason::OutOfMemory);
    if (error == kTimeout || error == kWinsockTimedOut) {
        return step == WinHttpStep::Request ? Fail(Reason::ConnectTimedOut, limits.connectTimeoutMs)
                                            : Fail(Reason::ReceiveTimedOut, limits.idleTimeoutMs);
    }
    // The handshake is part of the request; a TLS error later on is a
    // connection that broke, like a reset.
    if (IsSecureError(error) && step == WinHttpStep::Request)
        return Fail(Reason::CertificateRejected, error, flags);
    const bool broken = error == kConnectionError || error == kWinsockReset || error == kWinsockAborted;
    if (step == WinHttpStep::Request && (error == kNameNotResolved || error == kCannotConnect || broken))
        return Fail(Reason::WinHttpConnectFailed, error);
    // A connection that closes before or inside the head reads as an invalid
    // reply to WinHTTP; it is tried again, as the Winsock fetch tries it.
    if (step != WinHttpStep::Request &&
        (broken || error == kInvalidServerResponse || error == kIncompleteTlsRecord || IsSecureError(error)))
        return Fail(Reason::WinHttpReceiveFailed, error);
    return Fail(Reason::WinHttpFailed, error);
}
