#pragma once
#include "diagnosis/failure.h"
#include "fetch/winhttp_holders.h"

// The WinHTTP functions Renewer calls. winhttp.dll is loaded at run time, only
// for a package at an absolute URL, and only from the system folder:
// - the usual run (the launcher is current, or the package is on the
//   record's server) does not pay for loading it and what it brings;
// - a winhttp.dll that someone put into the game folder is never loaded.
struct WinHttpLibrary {
    ScopedModule module;
    decltype(&::WinHttpOpen) open = nullptr;
    decltype(&::WinHttpCloseHandle) closeHandle = nullptr;
    decltype(&::WinHttpSetTimeouts) setTimeouts = nullptr;
    decltype(&::WinHttpSetOption) setOption = nullptr;
    decltype(&::WinHttpSetStatusCallback) setStatusCallback = nullptr;
    decltype(&::WinHttpConnect) connect = nullptr;
    decltype(&::WinHttpOpenRequest) openRequest = nullptr;
    decltype(&::WinHttpSendRequest) sendRequest = nullptr;
    decltype(&::WinHttpReceiveResponse) receiveResponse = nullptr;
    decltype(&::WinHttpQueryHeaders) queryHeaders = nullptr;
    decltype(&::WinHttpQueryDataAvailable) queryDataAvailable = nullptr;
    decltype(&::WinHttpReadData) readData = nullptr;
    decltype(&::WinHttpGetIEProxyConfigForCurrentUser) getUserProxyConfig = nullptr;
    decltype(&::WinHttpGetProxyForUrl) getProxyForUrl = nullptr;
};

// WinHttpUnavailable when the library or one of the functions is missing.
Failure LoadWinHttp(WinHttpLibrary& library);
