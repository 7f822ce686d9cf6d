// Runs one fetch with limits from the command line, into a file as the
// package download does (a scratch file, renamed when whole):
//   fetch_tool HOST PORT PATH LOCALFILE CONNECT_MS IDLE_MS CAP_BYTES FLOOR_BYTES FLOOR_MS HEAD_MS BODY_MS
//              PROGRESS(0|1)
// (HEAD_MS, BODY_MS: the head's and the body's deadlines, 0 for none.)
// A PATH that is an absolute http(s) URL is fetched through WinHTTP (HOST and
// PORT unused), with the proxy looked up for each request as on Windows
// before 8.1, so that way is tried under Wine too, whose sessions do not
// look for a proxy themselves.
// Exit code 0 when the fetch succeeded, 1 when it failed (its reason goes to
// the debug output), 2 on bad arguments.
#include "console.h"
#include "text/decimal.h"
#include "diagnosis.h"
#include "download/file_sink.h"
#include "fetch/http_fetch.h"
#include "record/package_url.h"
#include "download/progress_display.h"
#include "fetch/winhttp_fetch.h"
#include "program_entry.h"
#include "program_name.h"

#include <windows.h>
#include <shellapi.h>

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

int Run()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 13)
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

    if (showProgress)
        OpenConsole();
    ProgressDisplay display;
    ProgressCallback progress;
    if (showProgress)
        progress = [&display](uint64_t received, uint64_t total) { display.show(received, total); };
    const std::string scratch = localFile + ".part";
    FileSink sink(scratch.c_str(), progress, false, false);
    PackageLocation location;
    if (ReadPackageLocation(path.data(), path.size(), location).failed())
        return 2;
    Failure failure;
    if (location.absolute) {
        WinHttpSession session;
        failure = OpenWinHttpSession(ProxyLookup::PerRequest, limits, session);
        if (!failure.failed())
            failure = FetchUrlBody(session, location.url, limits, kNothingExpected, 0, sink);
    } else {
        const HttpTarget target = {host.c_str(), static_cast<int32_t>(port), path.c_str()};
        failure = FetchBody(target, limits, kNothingExpected, 0, sink);
    }
    unsigned char unused[32];
    if (!failure.failed())
        failure = sink.finish(unused);
    if (!failure.failed())
        failure = sink.commitTo(localFile.c_str());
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
