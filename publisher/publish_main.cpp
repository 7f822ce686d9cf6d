// RenewerPublish: makes the publisher's keys, stamps the public key into
// Renewer.exe, writes signed version records and the game's config.dat.
// Exit code 0 when the command did its work, 1 when it failed, 2 when the
// command line cannot be read.
#include "command_line.h"
#include "commands.h"
#include "program_entry.h"
#include "program_name.h"
#include "record/version_record.h"
#include "renewer_version.h"
#include "system_library.h"
#include "tool_io.h"

#include <cstdint>

// The program's name, printed ahead of the release text by --version; it sits outside the unnamed
// namespace that holds the rest of this file.
const char kProgramName[] = "RenewerPublish";

namespace {

// Printed after every problem found on the command line, together with exit code 2.
const char kUsage[] =
    "usage:\n"
    "  RenewerPublish keygen PRIVATE.pem PUBLIC.pem\n"
    "  RenewerPublish stamp Renewer.exe PUBLIC.pem [MORE.pem...] [--product ID]\n"
    "  RenewerPublish record --version V --url PATH|URL --package FILE [--private-key PRIVATE.pem [--pass-file FILE]]\n"
    "                        [--expires TIME | --no-expiry] [--sequence N] [--product ID] [--mirror URL...]\n"
    "                        [--rollout P --fallback-version V --fallback-url PATH|URL --fallback-size BYTES\n"
    "                        --fallback-sha256 HEX [--fallback-mirror URL...]]\n"
    "  RenewerPublish publish WWW-DIR --version V --package FILE [--private-key PRIVATE.pem [--pass-file FILE]]\n"
    "                        [--expires TIME | --no-expiry] [--sequence N] [--product ID] [--rollout P]\n"
    "                        [--mirror URL...]\n"
    "  RenewerPublish rollout WWW-DIR P [--private-key PRIVATE.pem [--pass-file FILE]] [--expires TIME | --no-expiry]\n"
    "                        [--sequence N]\n"
    "  RenewerPublish verify --public-key PUBLIC.pem RECORD [PACKAGE] [--product ID]\n"
    "  RenewerPublish config [CONFIG.dat] --record-url URL [--record-url URL...] | --host HOST --port PORT\n"
    "  RenewerPublish --version\n"
    "TIME is UTC, written YYYY-MM-DDTHH:MM:SSZ; records expire 30 days ahead unless given --expires or --no-expiry.\n"
    "N numbers the release (1 to 9223372036854775807): players refuse a record numbered below one they accepted;\n"
    "publish takes one above the published record's and at least the clock's seconds since 1970.\n"
    "ID names the game (or channel) a release is for: 1 to 64 of A-Z a-z 0-9 . _ -. A Renewer.exe stamped\n"
    "with one takes only records for it. An encrypted private key's password is read from the --pass-file.\n"
    "P is the percentage of players who get the release (0 to 100); the others get the release it replaced.\n"
    "rollout signs the folder's record again with another percentage: widen, complete (100) or halt (0).\n"
    "--mirror, up to 3 times, names further places of the same package, tried in turn when one fails;\n"
    "--fallback-mirror, up to 3 times, the same for the fallback's package. publish --rollout gives the\n"
    "release it replaces that release's mirrors; rollout keeps them.\n"
    "config writes the game's config.dat (Bin\\config.dat unless named) for a record at a URL or on a server;\n"
    "up to 3 more --record-url name further places of the same record, tried in turn when the first fails.\n";

// Answers --version at once, parses the rest against one shape per command, then applies the rules
// between options that a shape cannot express, and hands the invocation to the matching Run
// function, whose result becomes the exit code.
int Run(int argc, wchar_t** argv)
{
    // The release a support ticket names; the same text as the programs'
    // version resources.
    if (argc == 2 && std::wstring(argv[1]) == L"--version") {
        // RENEWER_VERSION_TEXT joins the " " literal at compile time, so the macro has to be a
        // string literal.
        PrintOut(std::string(kProgramName) + " " RENEWER_VERSION_TEXT "\n");
        return 0;
    }
    // record takes everything publish does plus the fallback options, because publish works out
    // the fallback from the record already in the web folder and record is told it by hand.
    std::vector<std::wstring> publishOptions = {L"--private-key", L"--pass-file", L"--expires", L"--sequence",
                                                L"--product", L"--rollout", L"--mirror"};
    std::vector<std::wstring> recordOptions = publishOptions;
    recordOptions.insert(recordOptions.end(), {L"--fallback-version", L"--fallback-url", L"--fallback-size",
                                               L"--fallback-sha256", L"--fallback-mirror"});
    // The counts match the usage's plain arguments: keygen takes exactly two, stamp two or more
    // (SIZE_MAX leaves it unbounded), record none, verify one or two and config at most one.
    const std::vector<CommandShape> shapes = {
        {L"keygen", 2, 2, {}, {}, {}, {}},
        {L"stamp", 2, SIZE_MAX, {}, {L"--product"}, {}, {}},
        {L"record", 0, 0, {L"--version", L"--url", L"--package"}, recordOptions, {L"--no-expiry"},
         {L"--mirror", L"--fallback-mirror"}},
        {L"publish", 1, 1, {L"--version", L"--package"}, publishOptions, {L"--no-expiry"}, {L"--mirror"}},
        {L"rollout", 2, 2, {}, {L"--private-key", L"--pass-file", L"--expires", L"--sequence"}, {L"--no-expiry"}, {}},
        {L"verify", 1, 2, {L"--public-key"}, {L"--product"}, {}, {}},
        {L"config", 0, 1, {}, {L"--record-url", L"--host", L"--port"}, {}, {L"--record-url"}},
    };
    Invocation invocation;
    std::string problem = ParseInvocation(argc, argv, shapes, invocation);
    // Each check runs only while problem is still empty, so just the first problem found is
    // reported.
    if (problem.empty() && invocation.options.count(L"--expires") != 0 &&
        invocation.options.count(L"--no-expiry") != 0)
        problem = "--expires and --no-expiry do not go together";
    // operator[] on repeated adds an empty list for an option that was not given, so an absent
    // --mirror counts as zero and passes.
    if (problem.empty() && invocation.repeated[L"--mirror"].size() > kMostPackageMirrors)
        problem = "--mirror is given at most " + std::to_string(kMostPackageMirrors) + " times";
    if (problem.empty() && invocation.repeated[L"--fallback-mirror"].size() > kMostPackageMirrors)
        problem = "--fallback-mirror is given at most " + std::to_string(kMostPackageMirrors) + " times";
    // A password file is only read to open an encrypted private key, so it means nothing without
    // one.
    if (problem.empty() && invocation.options.count(L"--pass-file") != 0 &&
        invocation.options.count(L"--private-key") == 0)
        problem = "--pass-file goes with --private-key";
    // Any problem ends the run here with 2, before a command touches keys, files or the web
    // folder.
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
    // verify is the only shape not already dispatched above, so it is reached last without its own
    // test.
    return RunVerify(invocation);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // Runs first, before any library is loaded on demand, so that a DLL in the current or program
    // folder cannot stand in for a system one.
    LimitDllSearchToSystemFolder();
    // RunProgram is handed the work and a reporter for running out of memory; whatever it returns
    // is the process's exit code.
    return RunProgram([argc, argv] { return Run(argc, argv); }, [] { PrintError("out of memory"); });
}
