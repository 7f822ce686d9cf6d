#pragma once
// Tiny owners of Win32 resources, so that every early return releases them.
// Every program's Win32 glue takes its holders from here.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <bcrypt.h>
#include <winhttp.h>

#include "bcrypt_library.h"

// Owns a kernel HANDLE. Both null and INVALID_HANDLE_VALUE count as "no
// handle": Win32 uses either, depending on the call.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr)
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = handle;
    }
    // Gives the handle up without closing it.
    HANDLE release()
    {
        const HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }

private:
    HANDLE handle_;
};

// Pairs WSAStartup with WSACleanup.
class WinsockSession {
public:
    WinsockSession()
    {
        WSADATA data;
        error_ = WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockSession()
    {
        if (error_ == 0)
            WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool started() const { return error_ == 0; }
    int error() const { return error_; }

private:
    int error_;
};

// Owns a SOCKET.
class ScopedSocket {
public:
    explicit ScopedSocket(SOCKET socket = INVALID_SOCKET) : socket_(socket) {}
    ~ScopedSocket() { reset(); }
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;
    SOCKET get() const { return socket_; }
    bool valid() const { return socket_ != INVALID_SOCKET; }
    void reset(SOCKET socket = INVALID_SOCKET)
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
        socket_ = socket;
    }

private:
    SOCKET socket_;
};

// Owns the list getaddrinfo made.
class ScopedAddressInfo {
public:
    ScopedAddressInfo() = default;
    ~ScopedAddressInfo() { reset(); }
    ScopedAddressInfo(const ScopedAddressInfo&) = delete;
    ScopedAddressInfo& operator=(const ScopedAddressInfo&) = delete;
    const addrinfo* get() const { return list_; }
    void reset(addrinfo* list = nullptr)
    {
        if (list_ != nullptr)
            freeaddrinfo(list_);
        list_ = list;
    }

private:
    addrinfo* list_ = nullptr;
};

// Owns a CNG handle, released by `Release`. CNG's handle types are all
// PVOID, so the release function is what tells them apart.
template <typename Handle, void (*Release)(Handle)>
class ScopedCngHandle {
public:
    ScopedCngHandle() = default;
    ~ScopedCngHandle()
    {
        if (handle_ != nullptr)
            Release(handle_);
    }
    ScopedCngHandle(const ScopedCngHandle&) = delete;
    ScopedCngHandle& operator=(const ScopedCngHandle&) = delete;
    Handle get() const { return handle_; }
    Handle* out() { return &handle_; }

private:
    Handle handle_ = nullptr;
};

inline void CloseCngAlgorithm(BCRYPT_ALG_HANDLE handle)
{
    CngCloseAlgorithmProvider(handle, 0);
}

inline void DestroyCngHash(BCRYPT_HASH_HANDLE handle)
{
    CngDestroyHash(handle);
}

inline void DestroyCngKey(BCRYPT_KEY_HANDLE handle)
{
    CngDestroyKey(handle);
}

using ScopedAlgorithm = ScopedCngHandle<BCRYPT_ALG_HANDLE, CloseCngAlgorithm>;
using ScopedHash = ScopedCngHandle<BCRYPT_HASH_HANDLE, DestroyCngHash>;
using ScopedKey = ScopedCngHandle<BCRYPT_KEY_HANDLE, DestroyCngKey>;

// Owns a module loaded with LoadLibraryExW (a program read as data, too).
class ScopedModule {
public:
    explicit ScopedModule(HMODULE module = nullptr) : module_(module) {}
    ~ScopedModule() { reset(); }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;
    HMODULE get() const { return module_; }
    void reset(HMODULE module = nullptr)
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
        module_ = module;
    }

private:
    HMODULE module_;
};

// Owns a BeginUpdateResourceW handle: unless commit() ran, the changes are
// thrown away and the file stays as it was.
class ScopedResourceUpdate {
public:
    explicit ScopedResourceUpdate(HANDLE update) : update_(update) {}
    ~ScopedResourceUpdate()
    {
        if (update_ != nullptr)
            EndUpdateResourceW(update_, TRUE);
    }
    ScopedResourceUpdate(const ScopedResourceUpdate&) = delete;
    ScopedResourceUpdate& operator=(const ScopedResourceUpdate&) = delete;
    HANDLE get() const { return update_; }
    bool commit()
    {
        const HANDLE update = update_;
        update_ = nullptr;
        return EndUpdateResourceW(update, FALSE) != FALSE;
    }

private:
    HANDLE update_;
};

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

// Owns memory a Windows function allocated for its caller to GlobalFree
// (WinHTTP's proxy strings, for instance).
class ScopedGlobal {
public:
    explicit ScopedGlobal(void* memory = nullptr) : memory_(memory) {}
    ~ScopedGlobal()
    {
        if (memory_ != nullptr)
            GlobalFree(memory_);
    }
    ScopedGlobal(const ScopedGlobal&) = delete;
    ScopedGlobal& operator=(const ScopedGlobal&) = delete;

private:
    void* memory_;
};
