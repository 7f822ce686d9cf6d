// WinHTTP's errors are retried as the Winsock fetch's are; certificate
// errors never are.
#include "http/retry_policy.h"
#include "http/winhttp_failure.h"

#include <gtest/gtest.h>

namespace {

struct ErrorRow {
    uint32_t error;
    WinHttpStep step;
    Reason reason;
    bool retried;
};

const ErrorRow kErrors[] = {
    {12002, WinHttpStep::Request, Reason::ConnectTimedOut, true},
    {12002, WinHttpStep::Reply, Reason::ReceiveTimedOut, true},
    {12002, WinHttpStep::Body, Reason::ReceiveTimedOut, true},
    {10060, WinHttpStep::Reply, Reason::ReceiveTimedOut, true},         // Wine: Winsock's time-out
    {10054, WinHttpStep::Body, Reason::WinHttpReceiveFailed, true},     // Wine: Winsock's reset
    {12007, WinHttpStep::Request, Reason::WinHttpConnectFailed, true},   // name not resolved
    {12029, WinHttpStep::Request, Reason::WinHttpConnectFailed, true},   // refused
    {12030, WinHttpStep::Request, Reason::WinHttpConnectFailed, true},
    {12030, WinHttpStep::Body, Reason::WinHttpReceiveFailed, true},      // reset mid-body
    {0x80090318u, WinHttpStep::Body, Reason::WinHttpReceiveFailed, true},  // the same over TLS, under Wine
    {12152, WinHttpStep::Reply, Reason::WinHttpReceiveFailed, true},     // closed before the head
    // Certificates: Windows' own errors, and Wine's one for all of them.
    {12175, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12045, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12038, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12037, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12170, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12157, WinHttpStep::Request, Reason::CertificateRejected, false},
    {12188, WinHttpStep::Request, Reason::CertificateRejected, false},
    // After the handshake a TLS error is a broken connection.
    {12157, WinHttpStep::Body, Reason::WinHttpReceiveFailed, true},
    {8, WinHttpStep::Body, Reason::OutOfMemory, false},
    {12017, WinHttpStep::Request, Reason::WinHttpFailed, false},
    {12005, WinHttpStep::Request, Reason::WinHttpFailed, false},
};

TEST(WinHttpFailure, ReasonsAndRetries)
{
    const FetchLimits limits = {15000, 15000, 30000, 30000, 30000, 1000, 0, 0, 0, 0};
    for (const ErrorRow& row : kErrors) {
        const Failure failure = WinHttpFailure(row.error, row.step, 0x10, limits);
        EXPECT_EQ(failure.reason, row.reason) << row.error << " " << static_cast<int>(row.step);
        EXPECT_EQ(IsRetryable(failure.reason), row.retried) << row.error;
    }
    // The numbers that help: the bound that passed, the error, the certificate's flags.
    EXPECT_EQ(WinHttpFailure(12002, WinHttpStep::Request, 0, limits).a, 15000u);
    EXPECT_EQ(WinHttpFailure(12002, WinHttpStep::Body, 0, limits).a, 30000u);
    const Failure certificate = WinHttpFailure(12175, WinHttpStep::Request, 0x10, limits);
    EXPECT_EQ(certificate.a, 12175u);
    EXPECT_EQ(certificate.b, 0x10u);
    EXPECT_EQ(DescribeFailure(certificate),
              "certificate-rejected: the server's certificate or TLS handshake was refused (WinHTTP error 12175, "
              "flags 0x10)");
    EXPECT_EQ(DescribeFailure(WinHttpFailure(0x80090318u, WinHttpStep::Body, 0, limits)),
              "winhttp-receive-failed: the connection failed during the reply (WinHTTP error 0x80090318)");
}

}  // namespace
