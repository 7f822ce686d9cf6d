#include "fetch/winhttp_fetch.h"

#include "http/body_transfer.h"
#include "fetch/bounded_call.h"
#include "http/deadline.h"
#include "http/http_reply.h"
#include "utc_clock.h"
#include "http/winhttp_failure.h"
#include "fetch/winhttp_proxy.h"

#include <atomic>
#include <functional>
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

// Keeps WinHTTP loaded for good: a call left to end on its own thread must
// not find the library gone when the session's holder lets it go.
void PinWinHttp(const WinHttpLibrary& library)
{
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCWSTR>(library.closeHandle), &pinned);
}

// WinHTTP bounds each wait for data, not a step's whole (Wine's wait, blocked
// inside, goes on while a byte comes now and then, and closing the request
// does not end it), and it does not cut a wait to a deadline's time left:
// a blocking call on `request` runs on a thread of its own, within
// `deadline`. When that passes, the request is closed under the call and the
// thread left to end on its own; WinHTTP stays loaded for it. `abandoned`
// tells that thread that the handle may name another request by now.
bool CallOnRequestWithin(const WinHttpLibrary& library, ScopedInternet& request, const Deadline& deadline,
                         const std::shared_ptr<std::atomic<bool>>& abandoned, const std::function<void()>& call)
{
    const auto abandon = [&library, &request, &abandoned] {
        abandoned->store(true);
        PinWinHttp(library);
        library.closeHandle(request.get());
        request.forget();
    };
    return CallWithin(call, deadline, abandon);
}

// The proxy the user's settings name for the request's URL, looked up
// within the attempt's deadline: WPAD's discovery and a script server that
// does not answer can block the lookup for minutes.
Failure LookUpProxyWithin(const WinHttpLibrary& library, HINTERNET session, const std::wstring& url,
                          const Deadline& deadline, ProxyChoice& choice)
{
    const std::shared_ptr<ProxyChoice> found = std::make_shared<ProxyChoice>();
    const ProxyLookupCalls calls = ProxyLookupCallsOf(library);
    const auto call = [found, calls, session, url] { *found = LookUpUserProxy(calls, session, url); };
    if (!CallWithin(call, deadline, [&library] { PinWinHttp(library); }))
        return Fail(deadline.missed, deadline.spanMs);
    choice = *found;
    return kSuccess;
}

// What the request's thread hands back; shared, since that thread may
// outlive the wait for it.
struct Exchange {
    bool sent = false;
    bool answered = false;
    DWORD error = 0;
    DWORD certificateFlags = 0;  // NoteSecureFailure writes here
};

// Sends the request and waits for the reply's head, within the attempt's
// deadline.
Failure SendAndReceiveHead(const WinHttpLibrary& library, ScopedInternet& request, const std::wstring& headers,
                           const Deadline& deadline, const FetchLimits& limits)
{
    const std::shared_ptr<Exchange> exchange = std::make_shared<Exchange>();
    const std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    const auto sendRequest = library.sendRequest;
    const auto receiveResponse = library.receiveResponse;
    const HINTERNET handle = request.get();
    const auto call = [exchange, abandoned, sendRequest, receiveResponse, handle, headers] {
        exchange->sent = sendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                                     headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                     reinterpret_cast<DWORD_PTR>(&exchange->certificateFlags)) != FALSE;
        exchange->answered = exchange->sent && !abandoned->load() && receiveResponse(handle, nullptr) != FALSE;
        exchange->error = exchange->answered ? 0 : GetLastError();
    };
    if (!CallOnRequestWithin(library, request, deadline, abandoned, call))
        return Fail(deadline.missed, deadline.spanMs);
    if (!exchange->sent)
        return WinHttpFailure(exchange->error, WinHttpStep::Request, exchange->certificateFlags, limits);
    if (!exchange->answered)
        return WinHttpFailure(exchange->error, WinHttpStep::Reply, 0, limits);
    return kSuccess;
}

// Never the player's Windows logon, to any server or proxy: an attacker on
// the path (or on the LAN, for a proxy found by WPAD) who asks for NTLM or
// Negotiate would get an answer to crack or relay. A WinHTTP that does not
// know the option (Wine's) has no automatic logon to turn off.
Failure RefuseAutomaticLogon(const WinHttpLibrary& library, HINTERNET handle)
{
    DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    if (library.setOption(handle, WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof policy) ||
        GetLastError() == ERROR_WINHTTP_INVALID_OPTION)
        return kSuccess;
    return Fail(Reason::WinHttpFailed, LastError());
}

// Sends one GET for `url` and reads the reply's head into `head`, all within
// the attempt's `deadline`; the request stays open in `request` for its
// body.
Failure Ask(WinHttpSession& session, const HttpUrl& url, const FetchLimits& limits, const Deadline& deadline,
            uint64_t resumeFrom, ScopedInternet& connection, ScopedInternet& request, ReplyHead& head)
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
    Failure failure = RefuseAutomaticLogon(library, request.get());
    if (failure.failed())
        return failure;
    if (session.proxyPerRequest) {
        ProxyChoice proxy;
        failure = LookUpProxyWithin(library, session.handle.get(), Widen(FormatUrl(url)), deadline, proxy);
        if (failure.failed())
            return failure;
        SetProxyChoice(library, request.get(), proxy);
    }

    const std::wstring range = resumeFrom > 0 ? L"Range: bytes=" + std::to_wstring(resumeFrom) + L"-" : L"";
    failure = SendAndReceiveHead(library, request, range, deadline, limits);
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

// What a wait for body data hands back; shared, as the exchange is.
struct Waited {
    BOOL ok = FALSE;
    DWORD available = 0;
    DWORD error = 0;
};

// Waits for body data, as a blocking recv would: at most the idle bound
// (WinHTTP's receive time-out), and no longer than the body's deadline
// leaves. `available` is 0 when the body has ended.
Failure WaitForBodyData(const WinHttpLibrary& library, ScopedInternet& request, const Deadline& deadline,
                        const FetchLimits& limits, DWORD& available)
{
    const uint64_t now = GetTickCount64();
    const uint32_t bound = WaitBoundMs(deadline, limits.idleTimeoutMs, now);
    if (bound == 0) {
        const Failure missed = JudgeDeadline(deadline, now);
        return missed.failed() ? missed : Fail(Reason::ReceiveTimedOut, 0);
    }
    if (bound >= limits.idleTimeoutMs) {
        // WinHTTP's own time-out is the bound: no thread needed.
        if (!library.queryDataAvailable(request.get(), &available))
            return WinHttpFailure(LastError(), WinHttpStep::Body, 0, limits);
        return kSuccess;
    }
    const std::shared_ptr<Waited> waited = std::make_shared<Waited>();
    const std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
    const auto queryDataAvailable = library.queryDataAvailable;
    const HINTERNET handle = request.get();
    const auto call = [waited, queryDataAvailable, handle] {
        waited->ok = queryDataAvailable(handle, &waited->available);
        waited->error = waited->ok ? 0 : GetLastError();
    };
    if (!CallOnRequestWithin(library, request, deadline, abandoned, call))
        return Fail(deadline.missed, deadline.spanMs);
    if (!waited->ok)
        return WinHttpFailure(waited->error, WinHttpStep::Body, 0, limits);
    available = waited->available;
    return kSuccess;
}

// Streams the accepted reply's body into the sink.
Failure ReceiveBody(const WinHttpLibrary& library, ScopedInternet& request, const ReplyHead& head,
                    const FetchLimits& limits, const BodyExpectation& expected, uint64_t resumeFrom,
                    uint64_t attemptStartMs, BodySink& sink)
{
    BodyTransfer body;
    Failure failure = BeginBody(head, limits, expected, resumeFrom, attemptStartMs, GetTickCount64(), sink, body);
    if (failure.failed())
        return failure;
    const std::unique_ptr<char[]> buffer(new char[kReceiveBufferSize]);
    while (!BodyDone(body)) {
        DWORD available = 0;
        failure = WaitForBodyData(library, request, body.deadline, limits, available);
        if (failure.failed())
            return failure;
        if (available == 0)
            return EndBody(body);
        DWORD read = 0;
        const DWORD wanted = available < kReceiveBufferSize ? available : static_cast<DWORD>(kReceiveBufferSize);
        // The data is there: reading it does not wait.
        if (!library.readData(request.get(), buffer.get(), wanted, &read))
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
    // Every request refuses automatic logon itself (RefuseAutomaticLogon);
    // the session too, for what WinHTTP fetches on it by itself (a proxy
    // script). A WinHTTP whose sessions do not take the option still asks
    // for no logon there: the lookup's fAutoLogonIfChallenged is off.
    DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    library.setOption(session.handle.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof policy);
    AskForCurrentTls(session);
    library.setStatusCallback(session.handle.get(), NoteSecureFailure, WINHTTP_CALLBACK_FLAG_SECURE_FAILURE, 0);
    return kSuccess;
}

Failure FetchUrlBody(WinHttpSession& session, const HttpUrl& url, const FetchLimits& limits,
                     const BodyExpectation& expected, uint64_t resumeFrom, BodySink& sink)
{
    // One deadline for the whole chain of redirects: each hop given a fresh
    // one, a server could hold the player for as long as it has hops.
    const uint64_t attemptStart = GetTickCount64();
    const Deadline headDeadline = StartDeadline(Reason::HeadTooSlow, WinHttpHeadSpanMs(limits), attemptStart);
    HttpUrl current = url;
    for (int redirects = 0;; ++redirects) {
        ScopedInternet connection;
        ScopedInternet request;
        ReplyHead head;
        Failure failure = Ask(session, current, limits, headDeadline, resumeFrom, connection, request, head);
        if (failure.failed())
            return failure;
        if (!IsRedirectStatus(head.status)) {
            failure = JudgeBusyServer(head, CurrentUtcTime());
            if (failure.failed())
                return failure;
            return ReceiveBody(session.library, request, head, limits, expected, resumeFrom, attemptStart, sink);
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
