// RenewerPublish: makes the publisher's keys, stamps the public key into
// Renewer.exe, writes signed version records and the game's config.dat.
// Exit code 0 when the command did its work, 1 when it failed, 2 when the
// command line cannot be read.
#include "command_line.h"
#include "commands.h"
#include "program_entry.h"
#include "program_name.h"
#include "renewer_version.h"
#include "tool_io.h"

#include <cstdint>

const char kProgramName[] = "RenewerPublish";

namespace {

const char kUsage[] =
    "usage:\n"
    "  RenewerPublish keygen PRIVATE.pem PUBLIC.pem\n"
    "  RenewerPublish stamp Renewer.exe PUBLIC.pem [MORE.pem...]\n"
    "  RenewerPublish record --version V --url PATH|URL --package FILE [--private-key PRIVATE.pem] [--expires TIME]\n"
    "                        [--sequence N] [--rollout P --fallback-version V --fallback-url PATH|URL\n"
    "                        --fallback-size BYTES --fallback-sha256 HEX]\n"
    "  RenewerPublish publish WWW-DIR --version V --package FILE [--private-key PRIVATE.pem] [--expires TIME]\n"
    "                        [--sequence N] [--rollout P]\n"
    "  RenewerPublish rollout WWW-DIR P [--private-key PRIVATE.pem] [--expires TIME] [--sequence N]\n"
    "  RenewerPublish verify --public-key PUBLIC.pem RECORD [PACKAGE]\n"
    "  RenewerPublish config [CONFIG.dat] --record-url URL | --host HOST --port PORT\n"
    "  RenewerPublish --version\n"
    "TIME is UTC, written YYYY-MM-DDTHH:MM:SSZ. N numbers the release (1 to 9223372036854775807): players\n"
    "refuse a record numbered below one they accepted; publish takes one above the published record's.\n"
    "P is the percentage of players who get the release (0 to 100); the others get the release it replaced.\n"
    "rollout re-signs the folder's record with another percentage: widen, complete (100) or halt (0).\n"
    "config writes the game's config.dat (Bin\\config.dat unless named) for a record at a URL or on a server.\n";

int Run(int argc, wchar_t** argv)
{
    // The release a support ticket names; the same text as the programs'
    // version resources.
    if (argc == 2 && std::wstring(argv[1]) == L"--version") {
        PrintOut(std::string(kProgramName) + " " RENEWER_VERSION_TEXT "\n");
        return 0;
    }
    const std::vector<CommandShape> shapes = {
        {L"keygen", 2, 2, {}, {}},
        {L"stamp", 2, SIZE_MAX, {}, {}},
        {L"record",
         0,
         0,
         {L"--version", L"--url", L"--package"},
         {L"--private-key", L"--expires", L"--sequence", L"--rollout", L"--fallback-version", L"--fallback-url",
          L"--fallback-size", L"--fallback-sha256"}},
        {L"publish", 1, 1, {L"--version", L"--package"}, {L"--private-key", L"--expires", L"--sequence", L"--rollout"}},
        {L"rollout", 2, 2, {}, {L"--private-key", L"--expires", L"--sequence"}},
        {L"verify", 1, 2, {L"--public-key"}, {}},
        {L"config", 0, 1, {}, {L"--record-url", L"--host", L"--port"}},
    };
    Invocation invocation;
    const std::string problem = ParseInvocation(argc, argv, shapes, invocation);
    if (!problem.empty()) {
        PrintError(problem + "\n" + kUsage);
        return 2;
    }
    if (invocation.command == L"keygen")
        return RunKeygen(invocation);
    if (invocation.command == L"stamp")
        return RunStamp(invocation);
    if (invocation.command == L"config")
        return RunConfig(invocation);
    if (invocation.command == L"record")
        return RunRecord(invocation);
    if (invocation.command == L"publish")
        return RunPublish(invocation);
    if (invocation.command == L"rollout")
        return RunRollout(invocation);
    return RunVerify(invocation);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    return RunProgram([argc, argv] { return Run(argc, argv); }, [] { PrintError("out of memory"); });
}
