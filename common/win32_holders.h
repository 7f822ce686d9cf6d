#pragma once
// Tiny owners of Win32 resources, so that every early return releases them:
// the ones every program shares. Renewer's network holders are beside its
// fetch (renewer/fetch/socket_holders.h and winhttp_holders.h), so that no
// other program pulls in Winsock or WinHTTP.
#include <windows.h>
#include <bcrypt.h>

#include "bcrypt_library.h"

template <typename Handle, auto Empty>
bool DiffersFrom(Handle handle)
{
    return handle != Handle(Empty);
}

// Owns one resource: `Close` lets it go unless `Held` says it is none (by
// default: unless it is `Empty`). Most Win32 resources fit this, so each
// holder below is one line.
template <typename Handle, auto Close, auto Empty = nullptr, bool (*Held)(Handle) = DiffersFrom<Handle, Empty>>
class UniqueHolder {
public:
    explicit UniqueHolder(Handle handle = Handle(Empty)) : handle_(handle) {}
    ~UniqueHolder() { reset(); }
    UniqueHolder(const UniqueHolder&) = delete;
    UniqueHolder& operator=(const UniqueHolder&) = delete;

    Handle get() const { return handle_; }
    bool valid() const { return Held(handle_); }
    void reset(Handle handle = Handle(Empty))
    {
        if (valid())
            Close(handle_);
        handle_ = handle;
    }
    // For a call that hands its new resource back through a pointer.
    Handle* out()
    {
        reset();
        return &handle_;
    }
    // Gives the resource up without letting it go.
    Handle release()
    {
        const Handle handle = handle_;
        handle_ = Handle(Empty);
        return handle;
    }

private:
    Handle handle_;
};

// Win32 answers "no handle" with null or INVALID_HANDLE_VALUE, depending on
// the call: neither is closed.
inline bool IsKernelHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// CNG's handle types are all PVOID: the release function tells them apart.
inline void CloseCngAlgorithm(BCRYPT_ALG_HANDLE handle)
{
    CngCloseAlgorithmProvider(handle, 0);
}

using ScopedHandle = UniqueHolder<HANDLE, CloseHandle, nullptr, IsKernelHandle>;
using ScopedAlgorithm = UniqueHolder<BCRYPT_ALG_HANDLE, CloseCngAlgorithm>;
using ScopedHash = UniqueHolder<BCRYPT_HASH_HANDLE, CngDestroyHash>;
using ScopedKey = UniqueHolder<BCRYPT_KEY_HANDLE, CngDestroyKey>;
// A module loaded with LoadLibraryExW (a program read as data, too).
using ScopedModule = UniqueHolder<HMODULE, FreeLibrary>;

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
