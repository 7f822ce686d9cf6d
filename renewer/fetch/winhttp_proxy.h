#pragma once
#include "fetch/winhttp_library.h"

#include <string>

// Sets the proxy that the user's Internet settings name for `url` on
// `request`: what a session finds by itself from Windows 8.1 on, and must be
// asked for request by request before. Auto-detection and a configuration
// script are asked about this URL; a named proxy (with its bypass list) is
// taken as it is; with neither, or when the lookup fails, the session's
// default stays: the machine's WinHTTP proxy, or none.
void ApplyUserProxy(const WinHttpLibrary& library, HINTERNET session, HINTERNET request, const std::wstring& url);
