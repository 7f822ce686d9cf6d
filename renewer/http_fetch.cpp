#include "http_fetch.h"

#include "body_transfer.h"
#include "deadline.h"
#include "http_reply.h"
#include "http_request.h"
#include "release_check.h"
#include "win32_holders.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr size_t kReceiveBufferSize = 1048576;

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

// A large fixed receive buffer. With the kernel's automatic sizing, some
// transfers fall into a mode of many small receives, and under Wine every
// receive is a round trip to its server.
void SetReceiveBuffer(SOCKET socket)
{
    const int size = 8 * 1024 * 1024;
    setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
}

Failure Resolve(const HttpTarget& target, sockaddr_in& address)
{
    const hostent* entry = gethostbyname(target.host);
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 ||
        entry->h_addr_list[0] == nullptr)
        return Fail(Reason::HostNotFound, LastSocketError());
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(static_cast<uint32_t>(target.port) & 0xFFFFu));
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
    return kSuccess;
}

// A blocking connect can hang for minutes on an unreachable host; connect
// without blocking and wait for the outcome for at most `timeoutMs`.
Failure ConnectWithTimeout(SOCKET socket, const sockaddr_in& address, uint32_t timeoutMs)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(socket, FIONBIO, &nonBlocking) != 0)
        return Fail(Reason::ConnectFailed, LastSocketError());
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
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

Failure SendAll(SOCKET socket, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const int n = send(socket, data.data() + sent, static_cast<int>(data.size() - sent), 0);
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
        if (setsockopt(connection.socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                       sizeof timeout) != 0)
            return Fail(Reason::SocketFailed, LastSocketError());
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
    WinsockSession winsock;
    if (!winsock.started())
        return Fail(Reason::WinsockUnavailable, static_cast<uint64_t>(winsock.error()));

    sockaddr_in address;
    Failure failure = Resolve(target, address);
    if (failure.failed())
        return failure;
    ScopedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!socket.valid())
        return Fail(Reason::SocketFailed, LastSocketError());
    // Sockets are inheritable by default; a console host started meanwhile
    // would keep the connection open after we close it.
    SetHandleInformation(reinterpret_cast<HANDLE>(socket.get()), HANDLE_FLAG_INHERIT, 0);
    SetReceiveBuffer(socket.get());
    failure = ConnectWithTimeout(socket.get(), address, limits.connectTimeoutMs);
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

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReceiveBufferSize]);
    if (!buffer)
        return Fail(Reason::OutOfMemory);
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
    failure = BeginBody(head, limits, expected, resumeFrom, GetTickCount64(), sink, body);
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
