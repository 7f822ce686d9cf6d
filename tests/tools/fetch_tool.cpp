// Runs one fetch with limits from the command line, into a file as the
// package download does (a scratch file, renamed when whole):
//   fetch_tool HOST PORT PATH LOCALFILE CONNECT_MS IDLE_MS CAP_BYTES FLOOR_BYTES FLOOR_MS HEAD_MS BODY_MS
//              PROGRESS(0|1) [BUDGET_BYTES_PER_S BUDGET_BASE_MS SIZE SHA256]
// (HEAD_MS, BODY_MS: the head's and the body's deadlines, 0 for none.)
// With the last four, the package's own download runs instead, with those
// budget constants for a package of SIZE bytes whose SHA-256 is SHA256
// (64 hex digits): its retries and resume, its scratch file and note kept
// on failure, under the package's names in the current folder (LOCALFILE
// unused).
// A PATH that is an absolute http(s) URL is fetched through WinHTTP (HOST and
// PORT unused), with the proxy looked up for each request as on Windows
// before 8.1, so that way is tried under Wine too, whose sessions do not
// look for a proxy themselves.
// Two settings of the environment stand in for what Wine cannot show:
//   FETCH_TOOL_PROXY_SCRIPT=URL  the user's Internet settings name this proxy
//                                script (and nothing else), as a corporate
//                                network's would
//   FETCH_TOOL_WATCH_LOGON=1     what the fetch asks of WinHTTP about the
//                                player's logon goes to the debug output, one
//                                "watch: ..." line each (Wine's WinHTTP never
//                                logs on by itself, whatever it is asked)
// Exit code 0 when the fetch succeeded, 1 when it failed (its reason goes to
// the debug output), 2 on bad arguments.
#include "console.h"
#include "text/decimal.h"
#include "diagnosis.h"
#include "download/file_sink.h"
#include "download/package_download.h"
#include "fetch/http_fetch.h"
#include "record/package_url.h"
#include "record/version_record.h"
#include "download/progress_display.h"
#include "fetch/winhttp_fetch.h"
#include "program_entry.h"
#include "program_name.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

const char kProgramName[] = "fetch_tool";

namespace {

std::string Narrow(const wchar_t* wide)
{
    std::string out;
    for (; *wide; ++wide)
        out.push_back(static_cast<char>(*wide));  // test arguments are ASCII
    return out;
}

bool ParseArgument(const wchar_t* wide, uint64_t limit, uint64_t& value)
{
    const std::string text = Narrow(wide);
    return ParseDecimal(text.data(), text.size(), limit, value);
}

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

// One "watch: <what> <handle>[: <value>]" line.
void Watch(const char* what, const void* handle, const unsigned long* value = nullptr)
{
    char line[160];
    if (value != nullptr)
        std::snprintf(line, sizeof line, "watch: %s %p: %lu\n", what, handle, *value);
    else
        std::snprintf(line, sizeof line, "watch: %s %p\n", what, handle);
    OutputDebugStringA(line);
}

// The real functions behind the watched ones.
decltype(&::WinHttpSetOption) realSetOption = nullptr;
decltype(&::WinHttpOpenRequest) realOpenRequest = nullptr;
decltype(&::WinHttpSendRequest) realSendRequest = nullptr;
decltype(&::WinHttpGetProxyForUrl) realGetProxyForUrl = nullptr;
std::wstring proxyScript;

BOOL WINAPI WatchSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length)
{
    if (option == WINHTTP_OPTION_AUTOLOGON_POLICY && buffer != nullptr && length == sizeof(DWORD)) {
        const unsigned long policy = *static_cast<const DWORD*>(buffer);
        Watch("autologon policy on", handle, &policy);
    }
    return realSetOption(handle, option, buffer, length);
}

HINTERNET WINAPI WatchOpenRequest(HINTERNET connection, LPCWSTR verb, LPCWSTR path, LPCWSTR version,
                                  LPCWSTR referrer, LPCWSTR* types, DWORD flags)
{
    const HINTERNET request = realOpenRequest(connection, verb, path, version, referrer, types, flags);
    Watch("request opened", request);
    return request;
}

BOOL WINAPI WatchSendRequest(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID data,
                             DWORD dataLength, DWORD totalLength, DWORD_PTR context)
{
    Watch("request sent", request);
    return realSendRequest(request, headers, headersLength, data, dataLength, totalLength, context);
}

BOOL WINAPI WatchGetProxyForUrl(HINTERNET session, LPCWSTR url, WINHTTP_AUTOPROXY_OPTIONS* options,
                                WINHTTP_PROXY_INFO* info)
{
    const unsigned long autoLogon = options != nullptr ? static_cast<unsigned long>(options->fAutoLogonIfChallenged) : 99;
    Watch("proxy lookup's automatic logon on", session, &autoLogon);
    return realGetProxyForUrl(session, url, options, info);
}

// The user's Internet settings as a network that hands out a proxy script
// would make them: the script's URL and nothing else.
BOOL WINAPI ScriptOnlySettings(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* config)
{
    *config = {};
    const size_t bytes = (proxyScript.size() + 1) * sizeof(wchar_t);
    config->lpszAutoConfigUrl = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, bytes));
    if (config->lpszAutoConfigUrl == nullptr)
        return FALSE;
    std::memcpy(config->lpszAutoConfigUrl, proxyScript.c_str(), bytes);
    return TRUE;
}

// What the environment asks of the session's WinHTTP (see the top).
void StandIn(WinHttpLibrary& library)
{
    proxyScript = Environment(L"FETCH_TOOL_PROXY_SCRIPT");
    if (!proxyScript.empty())
        library.getUserProxyConfig = ScriptOnlySettings;
    if (Environment(L"FETCH_TOOL_WATCH_LOGON").empty())
        return;
    realSetOption = library.setOption;
    realOpenRequest = library.openRequest;
    realSendRequest = library.sendRequest;
    realGetProxyForUrl = library.getProxyForUrl;
    library.setOption = WatchSetOption;
    library.openRequest = WatchOpenRequest;
    library.sendRequest = WatchSendRequest;
    library.getProxyForUrl = WatchGetProxyForUrl;
}

// The watch begins once the session is open: it sees every request's
// options and lookups, not the session's own.
Failure OpenSession(const FetchLimits& limits, WinHttpSession& session)
{
    const Failure failure = OpenWinHttpSession(ProxyLookup::PerRequest, limits, session);
    if (!failure.failed())
        StandIn(session.library);
    return failure;
}

int Run()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || (argc != 13 && argc != 17))
        return 2;
    const std::string host = Narrow(argv[1]);
    const std::string path = Narrow(argv[3]);
    const std::string localFile = Narrow(argv[4]);
    uint64_t port = 0;
    uint64_t connectMs = 0;
    uint64_t idleMs = 0;
    uint64_t floorBytes = 0;
    uint64_t floorMs = 0;
    uint64_t headMs = 0;
    uint64_t bodyMs = 0;
    FetchLimits limits = kPackageFetchLimits;
    if (!ParseArgument(argv[2], 65535, port) || !ParseArgument(argv[5], UINT32_MAX, connectMs) ||
        !ParseArgument(argv[6], UINT32_MAX, idleMs) || !ParseArgument(argv[7], UINT64_MAX, limits.bodyCap) ||
        !ParseArgument(argv[8], UINT32_MAX, floorBytes) || !ParseArgument(argv[9], UINT32_MAX, floorMs) ||
        !ParseArgument(argv[10], UINT32_MAX, headMs) || !ParseArgument(argv[11], UINT32_MAX, bodyMs))
        return 2;
    limits.connectTimeoutMs = static_cast<uint32_t>(connectMs);
    limits.idleTimeoutMs = static_cast<uint32_t>(idleMs);
    limits.floorBytes = static_cast<uint32_t>(floorBytes);
    limits.floorWindowMs = static_cast<uint32_t>(floorMs);
    limits.headDeadlineMs = static_cast<uint32_t>(headMs);
    limits.bodyDeadlineMs = static_cast<uint32_t>(bodyMs);
    const bool showProgress = Narrow(argv[12]) == "1";

    const bool packageMode = argc == 17;
    PackageCheck check = {};
    if (packageMode) {
        uint64_t rate = 0;
        uint64_t baseMs = 0;
        const std::string sha256 = Narrow(argv[16]);
        if (!ParseArgument(argv[13], UINT32_MAX, rate) || !ParseArgument(argv[14], UINT32_MAX, baseMs) ||
            !ParseArgument(argv[15], UINT64_MAX, check.size) ||
            !ParseSha256Hex(sha256.data(), sha256.size(), check.sha256))
            return 2;
        limits.budgetBytesPerSecond = static_cast<uint32_t>(rate);
        limits.budgetBaseMs = static_cast<uint32_t>(baseMs);
        check.sizeNamed = true;
        check.sha256Named = true;
    }
    const BodyExpectation expected = packageMode ? BodyExpectation{true, check.size} : kNothingExpected;

    if (showProgress)
        OpenConsole();
    ProgressDisplay display;
    ProgressCallback progress;
    if (showProgress)
        progress = [&display](uint64_t received, uint64_t total) { display.show(received, total); };
    PackageLocation location;
    if (ReadPackageLocation(path.data(), path.size(), location).failed())
        return 2;
    Failure failure;
    PackageFetch fetch;
    if (location.absolute) {
        const std::shared_ptr<WinHttpSession> session = std::make_shared<WinHttpSession>();
        failure = OpenSession(limits, *session);
        const HttpUrl url = location.url;
        fetch = [session, url, limits, expected](uint64_t resumeFrom, BodySink& sink) {
            return FetchUrlBody(*session, url, limits, expected, resumeFrom, sink);
        };
    } else {
        const HttpTarget target = {host.c_str(), static_cast<int32_t>(port), path.c_str()};
        fetch = [target, limits, expected](uint64_t resumeFrom, BodySink& sink) {
            return FetchBody(target, limits, expected, resumeFrom, sink);
        };
    }
    if (!failure.failed() && packageMode) {
        uint64_t storedSize = 0;
        failure = DownloadPackage(check, {PackagePlace{std::string(), fetch}}, progress, nullptr, storedSize);
    } else if (!failure.failed()) {
        const std::string scratch = localFile + ".part";
        FileSink sink(scratch.c_str(), progress, false, false);
        failure = fetch(0, sink);
        unsigned char unused[32];
        if (!failure.failed())
            failure = sink.finish(unused);
        if (!failure.failed())
            failure = sink.commitTo(localFile.c_str());
    }
    if (showProgress) {
        if (failure.failed())
            display.interrupt();
        else
            display.finish();
        CloseConsole();
    }
    if (failure.failed())
        WriteDiagnosis(failure);
    return failure.failed() ? 1 : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return RunProgram(Run);
}
