#pragma once
#include "fetch/winhttp_library.h"

#include <string>

// The calls a proxy lookup makes, copied out of the library: the lookup runs
// on a thread of its own that may outlive the library's holder (see
// LookUpProxyWithin in winhttp_fetch.cpp, which keeps WinHTTP loaded for it).
struct ProxyLookupCalls {
    decltype(&::WinHttpGetIEProxyConfigForCurrentUser) getUserProxyConfig;
    decltype(&::WinHttpGetProxyForUrl) getProxyForUrl;
};

ProxyLookupCalls ProxyLookupCallsOf(const WinHttpLibrary& library);

// A proxy to set on a request (WINHTTP_OPTION_PROXY); `found` false: none,
// and the session's default stays (the machine's WinHTTP proxy, or none).
struct ProxyChoice {
    bool found = false;
    DWORD access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    std::wstring proxy;   // empty: none given
    std::wstring bypass;  // empty: none given
};

// The proxy that the user's Internet settings name for `url`: what a session
// finds by itself from Windows 8.1 on, and must be asked for request by
// request before. Auto-detection and a configuration script are asked about
// this URL; a named proxy (with its bypass list) is taken as it is. Either
// may block for long (WPAD, a script server that does not answer): the
// caller bounds it. `session` is the request's session.
ProxyChoice LookUpUserProxy(const ProxyLookupCalls& calls, HINTERNET session, const std::wstring& url);

// Sets `choice` on `request`. Refused, the session's default stays, as with
// no choice at all.
void SetProxyChoice(const WinHttpLibrary& library, HINTERNET request, ProxyChoice& choice);
