#pragma once
#include "http/body_sink.h"
#include "diagnosis/failure.h"
#include "http/fetch_limits.h"
#include "record/package_url.h"
#include "fetch/winhttp_library.h"

#include <cstdint>

// How the session finds the proxy.
enum class ProxyLookup {
    // The session follows the machine's and the user's settings itself
    // (Windows 8.1 on); where WinHTTP cannot, as PerRequest.
    Automatic,
    // The machine's WinHTTP proxy for the session, the user's Internet
    // settings looked up for each request.
    PerRequest,
};

// WinHTTP for one download: the library and a session with the fetch's
// bounds and the proxy Windows names. Declared in this order, the session
// is closed before the library goes.
struct WinHttpSession {
    WinHttpLibrary library;
    ScopedInternet handle;
    bool proxyPerRequest = false;
};

Failure OpenWinHttpSession(ProxyLookup lookup, const FetchLimits& limits, WinHttpSession& session);

// One attempt at `url` through WinHTTP: a GET, following at most 5
// redirects (never from https to http), whose final reply passes the same
// rules as FetchBody's (status 200, or 206 for a range request; no coding;
// the caps, the named size, the speed floor, the body's deadline or budget)
// before its body goes to `sink`. The proxy lookups, connections, TLS
// handshakes and heads of the whole chain end within WinHttpHeadSpanMs of
// the attempt's start. Certificate errors are always fatal. No request
// offers the player's Windows logon. With `resumeFrom` above 0 every
// request of the chain asks for the bytes from there on.
Failure FetchUrlBody(WinHttpSession& session, const HttpUrl& url, const FetchLimits& limits,
                     const BodyExpectation& expected, uint64_t resumeFrom, BodySink& sink);
