#pragma once
// Renewer's Winsock owners; only its own HTTP fetch talks to sockets.
// winsock2.h comes before anything that could bring in windows.h's older
// winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "win32_holders.h"

using ScopedSocket = UniqueHolder<SOCKET, closesocket, INVALID_SOCKET>;
// The list getaddrinfo made.
using ScopedAddressInfo = UniqueHolder<addrinfo*, freeaddrinfo>;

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
