#include "fetch/winhttp_fetch.h"

#include "http/body_transfer.h"
#include "fetch/bounded_call.h"
#include "http/deadline.h"
#include "http/http_reply.h"
#include "utc_clock.h"
#include "http/winhttp_failure.h"
#include "fetch/winhttp_proxy.h"

#include <memory>
#include <string>

namespace {

uint32_t LastError()
{
    return static_cast<uint32_t>(GetLastError());
}

// The URL's parts are ASCII: the parser took nothing else.
std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Records what WinHTTP found wrong with a certificate; Windows reports it
// here, before WinHttpSendRequest fails. `context` is the request's flags.
void CALLBACK NoteSecureFailure(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length)
{
    if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && context != 0 && information != nullptr &&
        length >= sizeof(DWORD))
        *reinterpret_cast<DWORD*>(context) = *static_cast<const DWORD*>(information);
}

// TLS 1.2 (and 1.3 where WinHTTP knows it): Windows 7's WinHTTP offers only
// older versions by default, which today's CDNs refuse. Where neither flag
// is known the system's own choice stays.
void AskForCurrentTls(const WinHttpSession& session)
{
    const WinHttpLibrary& library = session.library;
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (library.setOption(session.handle.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
        return;
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    library.setOption(session.handle.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
}

// One of the reply's headers as WinHTTP gives it (`query`), in UTF-16: asked
// once for its size, then for its text. HeadTooLarge when it takes more than
// `mostBytes`; WinHttpFailed with WinHTTP's error when there is none.
Failure QueryHeaderText(const WinHttpLibrary& library, HINTERNET request, DWORD query, size_t mostBytes,
                        std::wstring& text)
{
    DWORD size = 0;
    library.queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return Fail(Reason::WinHttpFailed, LastError());
    if (size > mostBytes)
        return Fail(Reason::HeadTooLarge, size / sizeof(wchar_t));
    std::wstring wide(size / sizeof(wchar_t) + 1, L'\0');
    if (!library.queryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, &wide[0], &size, WINHTTP_NO_HEADER_INDEX))
        return Fail(Reason::WinHttpFailed, LastError());
    wide.resize(size / sizeof(wchar_t));
    text.swap(wide);
    return kSuccess;
}

// The reply's head as WinHTTP received it, in bytes, for the same parser the
// Winsock fetch uses.
Failure ReadHead(const WinHttpLibrary& library, HINTERNET request, std::string& head)
{
    std::wstring wide;
    const Failure failure =
        QueryHeaderText(library, request, WINHTTP_QUERY_RAW_HEADERS_CRLF, kMaxHeadBytes * sizeof(wchar_t), wide);
    if (failure.failed())
        return failure;
    head.clear();
    head.reserve(wide.size() + 2);
    // WinHTTP widened the head's bytes; a unit past Latin-1 was no byte of it.
    for (wchar_t unit : wide)
        head.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    // A head without the empty line that ends it was cut short: Wine's
    // WinHTTP hands over what it had when the wait for the rest timed out or
    // the connection closed, and then fails on the body.
    if (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0)
        return Fail(Reason::ClosedBeforeHead);
    return kSuccess;
}

// The Location value of a redirect, as bytes; false when there is none or it
// holds a character no URL may.
bool ReadLocation(const WinHttpLibrary& library, HINTERNET request, std::string& location)
{
    std::wstring wide;
    if (QueryHeaderText(library, request, WINHTTP_QUERY_LOCATION, (kMaxUrlLength + 1) * sizeof(wchar_t), wide)
            .failed())
        return false;
    location.clear();
    for (wchar_t unit : wide) {
        if (unit > 0x7E)
            return false;
        location.push_back(static_cast<char>(unit));
    }
    return true;
}

// What the request's thread hands back; shared, since that thread may
// outlive the wait for it.
struct Exchange {
    bool sent = false;
    bool answered = false;
    DWORD error = 0;
    DWORD certificateFlags = 0;  // NoteSecureFailure writes here
};

// Sends the request and waits for the reply's head, within the head's
// deadline. WinHTTP bounds each wait for data, not the whole head (Wine's
// wait, blocked inside, goes on while a byte comes now and then, and closing
// the request does not end it), so the two calls run on a thread of their
// own. When the deadline passes, the request is closed and that thread left
// to end on its own; WinHTTP stays loaded for it.
Failure SendAndReceiveHead(const WinHttpLibrary& library, ScopedInternet& request, const std::wstring& headers,
                           const FetchLimits& limits)
{
    const std::shared_ptr<Exchange> exchange = std::make_shared<Exchange>();
    const auto sendRequest = library.sendRequest;
    const auto receiveResponse = library.receiveResponse;
    const HINTERNET handle = request.get();
    const auto call = [exchange, sendRequest, receiveResponse, handle, headers] {
        exchange->sent = sendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                     headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                     reinterpret_cast<DWORD_PTR>(&exchange->certificateFlags)) != FALSE;
        exchange->answered = exchange->sent && receiveResponse(handle, nullptr) != FALSE;
        exchange->error = exchange->answered ? 0 : GetLastError();
    };
    // Connecting is part of sending here: the head may take the connect
    // bound and its own deadline together.
    const uint32_t spanMs = limits.headDeadlineMs == 0 ? 0 : limits.connectTimeoutMs + limits.headDeadlineMs;
    const Deadline deadline = StartDeadline(Reason::HeadTooSlow, spanMs, GetTickCount64());
    const auto abandon = [&library, &request] {
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(library.closeHandle), &pinned);
        library.closeHandle(request.get());
        request.forget();
    };
    if (!CallWithin(call, deadline, abandon))
        return Fail(Reason::HeadTooSlow, spanMs);
    if (!exchange->sent)
        return WinHttpFailure(exchange->error, WinHttpStep::Request, exchange->certificateFlags, limits);
    if (!exchange->answered)
        return WinHttpFailure(exchange->error, WinHttpStep::Reply, 0, limits);
    return kSuccess;
}

// Sends one GET for `url` and reads the reply's head into `head`; the
// request stays open in `request` for its body.
Failure Ask(WinHttpSession& session, const HttpUrl& url, const FetchLimits& limits, uint64_t resumeFrom,
            ScopedInternet& connection, ScopedInternet& request, ReplyHead& head)
{
    const WinHttpLibrary& library = session.library;
    connection.reset(library.closeHandle,
                     library.connect(session.handle.get(), Widen(url.host).c_str(), url.port, 0));
    if (!connection.valid())
        return Fail(Reason::WinHttpFailed, LastError());
    request.reset(library.closeHandle,
                  library.openRequest(connection.get(), L"GET", Widen(url.path).c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, url.secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request.valid())
        return Fail(Reason::WinHttpFailed, LastError());
    // Redirects are followed here, not by WinHTTP, so that their number and
    // the refusal of https-to-http are the same on every Windows and Wine.
    // A connection of its own for every request, as the Winsock fetch has.
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE;
    if (!library.setOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled))
        return Fail(Reason::WinHttpFailed, LastError());
    if (session.proxyPerRequest)
        ApplyUserProxy(library, session.handle.get(), request.get(), Widen(FormatUrl(url)));

    const std::wstring range = resumeFrom > 0 ? L"Range: bytes=" + std::to_wstring(resumeFrom) + L"-" : L"";
    Failure failure = SendAndReceiveHead(library, request, range, limits);
    if (failure.failed())
        return failure;

    std::string raw;
    failure = ReadHead(library, request.get(), raw);
    if (failure.failed())
        return failure;
    if (!ParseReplyHead(raw.data(), raw.size(), head))
        return Fail(Reason::MalformedHead);
    return kSuccess;
}

// Streams the accepted reply's body into the sink.
Failure ReceiveBody(const WinHttpLibrary& library, HINTERNET request, const ReplyHead& head,
                    const FetchLimits& limits, const BodyExpectation& expected, uint64_t resumeFrom, BodySink& sink)
{
    BodyTransfer body;
    Failure failure = BeginBody(head, limits, expected, resumeFrom, GetTickCount64(), sink, body);
    if (failure.failed())
        return failure;
    const std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    while (!BodyDone(body)) {
        // Waits for data at most the receive time-out, like a blocking recv.
        DWORD available = 0;
        if (!library.queryDataAvailable(request, &available))
            return WinHttpFailure(LastError(), WinHttpStep::Body, 0, limits);
        if (available == 0)
            return EndBody(body);
        DWORD read = 0;
        const DWORD wanted = available < kReceiveBufferSize ? available : static_cast<DWORD>(kReceiveBufferSize);
        if (!library.readData(request, buffer.get(), wanted, &read))
            return WinHttpFailure(LastError(), WinHttpStep::Body, 0, limits);
        if (read == 0)
            return EndBody(body);
        failure = TakePiece(body, buffer.get(), read, GetTickCount64(), sink);
        if (failure.failed())
            return failure;
    }
    return kSuccess;
}

}  // namespace

Failure OpenWinHttpSession(ProxyLookup lookup, const FetchLimits& limits, WinHttpSession& session)
{
    Failure failure = LoadWinHttp(session.library);
    if (failure.failed())
        return failure;
    const WinHttpLibrary& library = session.library;
    // WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY is refused before Windows 8.1.
    if (lookup == ProxyLookup::Automatic)
        session.handle.reset(library.closeHandle,
                             library.open(L"Renewer", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session.handle.valid()) {
        session.handle.reset(library.closeHandle,
                             library.open(L"Renewer", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                          WINHTTP_NO_PROXY_BYPASS, 0));
        session.proxyPerRequest = true;
    }
    if (!session.handle.valid())
        return Fail(Reason::WinHttpUnavailable, LastError());
    // Name lookup and connection within the connect bound; sending and every
    // wait for data within the idle bound.
    const int connectMs = static_cast<int>(limits.connectTimeoutMs);
    const int idleMs = static_cast<int>(limits.idleTimeoutMs);
    if (!library.setTimeouts(session.handle.get(), connectMs, connectMs, idleMs, idleMs))
        return Fail(Reason::WinHttpFailed, LastError());
    // The wait for the reply's head has a bound of its own; Wine's is
    // unbounded by default, and a server that never answers must not hold
    // the player.
    DWORD headMs = limits.idleTimeoutMs;
    if (!library.setOption(session.handle.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headMs, sizeof headMs))
        return Fail(Reason::WinHttpFailed, LastError());
    AskForCurrentTls(session);
    library.setStatusCallback(session.handle.get(), NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    return kSuccess;
}

Failure FetchUrlBody(WinHttpSession& session, const HttpUrl& url, const FetchLimits& limits,
                     const BodyExpectation& expected, uint64_t resumeFrom, BodySink& sink)
{
    HttpUrl current = url;
    for (int redirects = 0;; ++redirects) {
        ScopedInternet connection;
        ScopedInternet request;
        ReplyHead head;
        Failure failure = Ask(session, current, limits, resumeFrom, connection, request, head);
        if (failure.failed())
            return failure;
        if (!IsRedirectStatus(head.status)) {
            failure = JudgeBusyServer(head, CurrentUtcTime());
            if (failure.failed())
                return failure;
            return ReceiveBody(session.library, request.get(), head, limits, expected, resumeFrom, sink);
        }
        if (redirects == kMaxRedirects)
            return Fail(Reason::TooManyRedirects, kMaxRedirects);
        std::string location;
        if (!ReadLocation(session.library, request.get(), location))
            return Fail(Reason::RedirectUnusable);
        HttpUrl next;
        failure = ResolveRedirect(current, location.data(), location.size(), next);
        if (failure.failed())
            return failure;
        current = next;
    }
}
