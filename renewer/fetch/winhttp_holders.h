#pragma once
// Renewer's WinHTTP owners; no other program loads WinHTTP.
#include <windows.h>
#include <winhttp.h>

#include "win32_holders.h"

// Owns a WinHTTP handle: a session, a connection or a request. WinHTTP is
// loaded at run time, so the holder is given WinHttpCloseHandle's address
// with the handle.
class ScopedInternet {
public:
    using CloseFunction = BOOL(WINAPI*)(HINTERNET);
    ScopedInternet() = default;
    ~ScopedInternet() { reset(); }
    ScopedInternet(const ScopedInternet&) = delete;
    ScopedInternet& operator=(const ScopedInternet&) = delete;
    HINTERNET get() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }
    void reset(CloseFunction close = nullptr, HINTERNET handle = nullptr)
    {
        if (handle_ != nullptr)
            close_(handle_);
        close_ = close;
        handle_ = handle;
    }
    // Forgets a handle that was closed elsewhere (a request a watchdog
    // closed to end a blocked call), so it is not closed twice.
    void forget()
    {
        close_ = nullptr;
        handle_ = nullptr;
    }

private:
    CloseFunction close_ = nullptr;
    HINTERNET handle_ = nullptr;
};

// Memory a Windows function allocated for its caller to GlobalFree
// (WinHTTP's proxy strings).
using ScopedGlobal = UniqueHolder<HGLOBAL, GlobalFree>;
