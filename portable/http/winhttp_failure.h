#pragma once
#include "diagnosis/failure.h"
#include "http/fetch_limits.h"

#include <cstdint>

// What a WinHTTP call was doing when it failed.
enum class WinHttpStep {
    Request,  // WinHttpSendRequest: name, connection, TLS handshake, the request's bytes
    Reply,    // WinHttpReceiveResponse: waiting for the reply's head
    Body,     // WinHttpQueryDataAvailable, WinHttpReadData
};

// The failure a WinHTTP error number stands for, so that WinHTTP's failures
// are retried (or not) as the Winsock fetch's are. Certificate and TLS
// errors are final: another attempt meets the same certificate.
// `flags` are the certificate failure flags WinHTTP reported, if any.
Failure WinHttpFailure(uint32_t error, WinHttpStep step, uint32_t flags, const FetchLimits& limits);
