#include "fetch/http_fetch.h"

#include "fetch/bounded_call.h"
#include "http/address_loop.h"
#include "http/body_transfer.h"
#include "http/deadline.h"
#include "http/http_reply.h"
#include "http/http_request.h"
#include "io/io_sizes.h"
#include "record/server_address.h"
#include "fetch/socket_holders.h"
#include "utc_clock.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

uint64_t LastSocketError()
{
    return static_cast<uint64_t>(WSAGetLastError());
}

timeval ToTimeval(uint32_t milliseconds)
{
    timeval tv;
    tv.tv_sec = static_cast<long>(milliseconds / 1000);
    tv.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
    return tv;
}

// A large fixed receive buffer (see kSocketReceiveBufferBytes); a socket that
// refuses it keeps the kernel's own sizing.
void SetReceiveBuffer(SOCKET socket)
{
    const int size = kSocketReceiveBufferBytes;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

// What the name lookup's thread hands back; shared, since that thread may
// outlive the wait for it.
struct NameLookup {
    std::mutex mutex;
    bool abandoned = false;  // the caller gave up: the thread frees what it finds
    int error = 0;
    addrinfo* list = nullptr;
};

// Every address the host names, IPv6 and IPv4, in the resolver's order,
// within `timeoutMs`. getaddrinfo has no time-out of its own and cannot be
// cancelled: a DNS server that does not answer holds it for as long as
// Windows' resolver retries, so it runs on a thread of its own that is left
// to end by itself.
Failure Resolve(const HttpTarget& target, uint32_t timeoutMs, ScopedAddressInfo& addresses)
{
    const std::shared_ptr<NameLookup> lookup = std::make_shared<NameLookup>();
    const std::string host = HostForLookup(target.host);
    const auto call = [lookup, host] {
        // Winsock started for the thread itself: the caller's start may end first.
        WinsockSession winsock;
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        addrinfo* list = nullptr;
        const int error = winsock.started() ? getaddrinfo(host.c_str(), nullptr, &hints, &list) : winsock.error();
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->abandoned) {
            if (list != nullptr)
                freeaddrinfo(list);
            return;
        }
        lookup->error = error;
        lookup->list = list;
    };
    const auto abandon = [lookup] {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->abandoned = true;
        if (lookup->list != nullptr)
            freeaddrinfo(lookup->list);  // came back as the wait ended
        lookup->list = nullptr;
    };
    const Deadline deadline = StartDeadline(Reason::NameLookupTimedOut, timeoutMs, GetTickCount64());
    if (!CallWithin(call, deadline, abandon))
        return Fail(Reason::NameLookupTimedOut, timeoutMs);
    addresses.reset(lookup->list);
    lookup->list = nullptr;
    if (lookup->error != 0)
        return Fail(Reason::HostNotFound, static_cast<uint64_t>(lookup->error));
    return kSuccess;
}

bool IsUsableEntry(const addrinfo* entry)
{
    return (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) ||
           (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6));
}

size_t CountUsable(const addrinfo* list)
{
    size_t count = 0;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next)
        count += IsUsableEntry(entry) ? 1 : 0;
    return count;
}

// The usable entry number `index` of the list, as an address with `port`.
sockaddr_storage UsableAddress(const addrinfo* list, size_t index, int32_t port)
{
    const u_short networkPort = htons(static_cast<u_short>(static_cast<uint32_t>(port) & 0xFFFFu));
    sockaddr_storage address = {};
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (!IsUsableEntry(entry) || index-- > 0)
            continue;
        if (entry->ai_family == AF_INET) {
            std::memcpy(&address, entry->ai_addr, sizeof(sockaddr_in));
            reinterpret_cast<sockaddr_in*>(&address)->sin_port = networkPort;
        } else {
            std::memcpy(&address, entry->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = networkPort;
        }
        break;
    }
    return address;
}

int AddressLength(const sockaddr_storage& address)
{
    return address.ss_family == AF_INET6 ? static_cast<int>(sizeof(sockaddr_in6))
                                         : static_cast<int>(sizeof(sockaddr_in));
}

// A blocking connect can hang for minutes on an unreachable host; connect
// without blocking and wait for the outcome for at most `timeoutMs`.
Failure ConnectWithTimeout(SOCKET socket, const sockaddr_storage& address, uint32_t timeoutMs)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0)
        return Fail(Reason::ConnectFailed, LastSocketError());
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), AddressLength(address)) != 0 &&
        WSAGetLastError() != WSAEWOULDBLOCK)
        return Fail(Reason::ConnectFailed, LastSocketError());

    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval timeout = ToTimeval(timeoutMs);
    // Windows reports a refused connection through the exception set.
    const int ready = select(0, nullptr, &writable, &failed, &timeout);
    if (ready == 0)
        return Fail(Reason::ConnectTimedOut, timeoutMs);
    int error = 0;
    int errorSize = sizeof error;
    if (ready < 0 ||
        getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &errorSize) != 0)
        return Fail(Reason::ConnectFailed, LastSocketError());
    if (error != 0 || !FD_ISSET(socket, &writable))
        return Fail(Reason::ConnectFailed, static_cast<uint64_t>(error));

    u_long blocking = 0;
    if (ioctlsocket(socket, FIONBIO, &blocking) != 0)
        return Fail(Reason::ConnectFailed, LastSocketError());
    return kSuccess;
}

// A socket for `address`, connected within `timeoutMs`.
Failure ConnectTo(const sockaddr_storage& address, uint32_t timeoutMs, ScopedSocket& socket)
{
    socket.reset(::socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP));
    if (!socket.valid())
        return Fail(Reason::SocketFailed, LastSocketError());
    // Sockets are inheritable by default; a console host started meanwhile
    // would keep the connection open after we close it.
    SetHandleInformation(reinterpret_cast<HANDLE>(socket.get()), HANDLE_FLAG_INHERIT, 0);
    SetReceiveBuffer(socket.get());
    const Failure failure = ConnectWithTimeout(socket.get(), address, timeoutMs);
    if (failure.failed())
        socket.reset();
    return failure;
}

// Tries the host's addresses in turn (see ConnectInOrder), all within the
// connect bound: one address down must not fail a name that has others.
Failure Connect(const HttpTarget& target, const FetchLimits& limits, ScopedSocket& socket)
{
    ScopedAddressInfo resolved;
    const Failure failure = Resolve(target, limits.nameLookupTimeoutMs, resolved);
    if (failure.failed())
        return failure;
    const size_t usable = CountUsable(resolved.get());
    if (usable == 0)
        return Fail(Reason::HostNotFound, WSANO_DATA);  // a name, but no IPv4 or IPv6 address
    size_t connected = 0;
    return ConnectInOrder(
        usable, limits.connectTimeoutMs, [] { return static_cast<uint64_t>(GetTickCount64()); },
        [&](size_t index, uint32_t waitMs) {
            return ConnectTo(UsableAddress(resolved.get(), index, target.port), waitMs, socket);
        },
        connected);
}

Failure SendAll(SOCKET socket, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const size_t left = data.size() - sent;
        const int n = send(socket, data.data() + sent, static_cast<int>(left < kMostPerCall ? left : kMostPerCall), 0);
        if (n <= 0)
            return Fail(Reason::SendFailed, LastSocketError());
        sent += static_cast<size_t>(n);
    }
    return kSuccess;
}

// A connected socket and the receive time-out it has now.
struct Connection {
    SOCKET socket;
    uint32_t timeoutMs;  // 0: not set yet
};

// A blocking recv bounded by SO_RCVTIMEO: the idle bound, or the time left
// to the step's deadline when that is less. Not select followed by recv:
// under Wine the select consumes a reset and the recv then reports a clean
// close, so a truncated body would pass as whole. `received` is 0 when the
// server closed the connection.
Failure Receive(Connection& connection, char* buffer, size_t capacity, const Deadline& deadline,
                uint32_t idleTimeoutMs, size_t& received)
{
    const uint64_t now = GetTickCount64();
    const uint32_t bound = WaitBoundMs(deadline, idleTimeoutMs, now);
    if (bound == 0) {
        // The deadline has passed (an idle bound of 0 is none at all).
        const Failure missed = JudgeDeadline(deadline, now);
        return missed.failed() ? missed : Fail(Reason::ReceiveTimedOut, 0);
    }
    if (bound != connection.timeoutMs) {
        const DWORD timeout = bound;
        // The receive's own bound: a socket that refuses it cannot receive.
        if (setsockopt(connection.socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                       sizeof timeout) != 0)
            return Fail(Reason::ReceiveFailed, LastSocketError());
        connection.timeoutMs = bound;
    }
    const int n = recv(connection.socket, buffer, static_cast<int>(capacity), 0);
    if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error == WSAETIMEDOUT)
            return JudgeTimedOutWait(deadline, bound, idleTimeoutMs);
        if (error == WSAECONNRESET || error == WSAECONNABORTED)
            return Fail(Reason::ConnectionReset);
        return Fail(Reason::ReceiveFailed, static_cast<uint64_t>(error));
    }
    received = static_cast<size_t>(n);
    return kSuccess;
}

// Receives until the head's end has arrived; it may come in pieces, however
// the server's writes were split, but must end before the buffer is full and
// before the head's deadline. `filled` counts what arrived, `headEnd` is the
// offset just past the head.
Failure ReceiveHead(Connection& connection, char* buffer, const Deadline& deadline, uint32_t idleTimeoutMs,
                    size_t& filled, size_t& headEnd)
{
    filled = 0;
    headEnd = 0;
    while (headEnd == 0) {
        if (filled == kReceiveBufferSize)
            return Fail(Reason::HeadTooLarge, filled);
        size_t n = 0;
        const Failure failure =
            Receive(connection, buffer + filled, kReceiveBufferSize - filled, deadline, idleTimeoutMs, n);
        if (failure.failed())
            return failure;
        if (n == 0)
            return Fail(Reason::ClosedBeforeHead);
        const size_t searchFrom = filled >= 3 ? filled - 3 : 0;
        filled += n;
        headEnd = FindHeadEnd(buffer, filled, searchFrom);
    }
    return kSuccess;
}

}  // namespace

Failure FetchBody(const HttpTarget& target, const FetchLimits& limits, const BodyExpectation& expected,
                  uint64_t resumeFrom, BodySink& sink)
{
    const uint64_t attemptStart = GetTickCount64();
    WinsockSession winsock;
    if (!winsock.started())
        return Fail(Reason::WinsockUnavailable, static_cast<uint64_t>(winsock.error()));

    ScopedSocket socket;
    Failure failure = Connect(target, limits, socket);
    if (failure.failed())
        return failure;
    // A server that accepts and then goes silent, or sends a byte now and
    // then, must not hold the player: every receive waits at most the idle
    // bound, and the head must be whole within its deadline.
    Connection connection = {socket.get(), 0};
    const Deadline headDeadline = StartDeadline(Reason::HeadTooSlow, limits.headDeadlineMs, GetTickCount64());
    failure = SendAll(socket.get(), ComposeRequest(target.host, target.path, resumeFrom));
    if (failure.failed())
        return failure;

    const std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    size_t filled = 0;
    size_t headEnd = 0;
    failure = ReceiveHead(connection, buffer.get(), headDeadline, limits.idleTimeoutMs, filled, headEnd);
    if (failure.failed())
        return failure;
    ReplyHead head;
    if (!ParseReplyHead(buffer.get(), headEnd, head))
        return Fail(Reason::MalformedHead);
    failure = JudgeBusyServer(head, CurrentUtcTime());
    if (failure.failed())
        return failure;
    BodyTransfer body;
    failure = BeginBody(head, limits, expected, resumeFrom, attemptStart, GetTickCount64(), sink, body);
    if (failure.failed())
        return failure;
    // The first body bytes may have come with the head.
    failure = TakePiece(body, buffer.get() + headEnd, filled - headEnd, GetTickCount64(), sink);
    while (!failure.failed() && !BodyDone(body)) {
        size_t n = 0;
        failure = Receive(connection, buffer.get(), kReceiveBufferSize, body.deadline, limits.idleTimeoutMs, n);
        if (failure.failed())
            break;
        if (n == 0)
            return EndBody(body);
        failure = TakePiece(body, buffer.get(), n, GetTickCount64(), sink);
    }
    return failure;
}
