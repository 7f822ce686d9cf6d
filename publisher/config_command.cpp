#include "commands.h"

#include "key_resource.h"
#include "program_resources.h"
#include "text/ascii.h"
#include "text/decimal.h"
#include "record/record_address.h"
#include "text/text_mode.h"
#include "small_file.h"
#include "tool_io.h"

#include <string>
#include <vector>

namespace {

const wchar_t kDefaultConfigPath[] = L"Bin\\config.dat";

std::string Option(const Invocation& invocation, const wchar_t* name)
{
    const auto found = invocation.options.find(name);
    return found == invocation.options.end() ? std::string() : Utf8(found->second);
}

// A byte Renewer would take as part of the line but no working address has:
// line ends, NUL, the 0x1A that ends a text-mode read, blanks.
bool HasStrayByte(const std::string& text)
{
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// One line of config.dat for the record at `url`.
ToolFailure UrlLine(const std::string& url)
{
    const std::string about = "--record-url " + url;
    if (HasStrayByte(url))
        return About("--record-url", Fail(Reason::OptionBlank));
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(url + "\r\n"), read);
    if (!read.isUrl)
        return About(about, Fail(Reason::RecordUrlNotUrl));
    if (failure.failed())
        return About(about, Fail(Reason::RecordUrlRefused, kHostFieldSize - 1));
    return ToolFailure{};
}

// config.dat for the record at `urls`, the first tried first.
ToolFailure UrlConfig(const std::vector<std::string>& urls, std::string& text)
{
    text.clear();
    for (const std::string& url : urls) {
        const ToolFailure refused = UrlLine(url);
        if (refused.failed())
            return refused;
        text += url + "\r\n";
    }
    // Read back whole, as Renewer reads it: every line a place, none lost.
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(text), read);
    if (failure.failed() || !read.isUrl || read.furtherUrls.size() + 1 != urls.size())
        return About("--record-url " + urls.back(), Fail(Reason::RecordUrlRefused, kHostFieldSize - 1));
    return ToolFailure{};
}

// config.dat for the server at `host` and `port`.
ToolFailure ServerConfig(const std::string& host, const std::string& port, std::string& text)
{
    uint64_t number = 0;
    if (!ParseDecimal(port.data(), port.size(), 65535, number) || number == 0)
        return ToolFailure{Fail(Reason::PortOptionMalformed), std::string()};
    if (host.empty() || HasStrayByte(host))
        return ToolFailure{Fail(Reason::HostOptionMalformed), std::string()};
    text = host + "\r\n" + std::to_string(number) + "\r\n";
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(text), read);
    if (read.isUrl)
        return About("--host " + host, Fail(Reason::HostOptionIsUrl));
    if (failure.failed() || host != read.server.host || read.server.port != static_cast<int32_t>(number))
        return About("--host " + host, Fail(Reason::HostOptionRefused, kHostFieldSize - 1));
    return ToolFailure{};
}

// The Renewer.exe of the game folder that `configPath` (its Bin\config.dat)
// belongs to: beside the Bin folder.
std::wstring RenewerBeside(const std::wstring& configPath)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(configPath.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4)
        return std::wstring();
    std::wstring path(full, length);
    for (int up = 0; up < 2; ++up) {
        const size_t slash = path.find_last_of(L"\\/");
        if (slash == std::wstring::npos)
            return std::wstring();
        path.erase(slash);
    }
    return path + L"\\Renewer.exe";
}

// Over plain HTTP, anyone between a player and the server (a cafe's Wi-Fi,
// a hijacked DNS answer) can serve a record of their own: only a Renewer.exe
// that carries a public key refuses it. Said, not refused: the key may be
// stamped later, before the game ships.
void WarnOfPlainHttp(const std::wstring& configPath, const std::string& what)
{
    const std::wstring renewer = RenewerBeside(configPath);
    ScopedModule module;
    std::string keys;
    const bool found = !renewer.empty() && GetFileAttributesW(renewer.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (found && !LoadProgramAsData(renewer, module).failed() && ReadKeyResource(module.get(), keys))
        return;
    PrintError("warning: " + what + " is plain HTTP and " +
               (found ? Utf8(renewer) + " carries no public key"
                      : std::string("no Renewer.exe beside the Bin folder carries a public key")) +
               ": anyone between a player and the server can serve a record of their own and make players run "
               "their program. Stamp your public key into Renewer.exe (RenewerPublish stamp) and sign your "
               "records, or serve the record over https://");
}

bool IsPlainHttpUrl(const std::string& url)
{
    return url.size() >= 7 && EqualsIgnoringCase(url.data(), 7, "http://");
}

}  // namespace

int RunConfig(const Invocation& invocation)
{
    const bool byUrl = invocation.options.count(L"--record-url") != 0;
    const bool byServer = invocation.options.count(L"--host") != 0 || invocation.options.count(L"--port") != 0;
    if (byUrl == byServer || (byServer && invocation.options.size() != 2)) {
        PrintError("config takes either --record-url URL (up to " + std::to_string(kMostFurtherRecordUrls + 1) +
                   " times) or both --host HOST and --port PORT");
        return 2;
    }
    std::vector<std::string> urls;
    if (byUrl) {
        for (const std::wstring& url : invocation.repeated.at(L"--record-url"))
            urls.push_back(Utf8(url));
    }
    if (urls.size() > kMostFurtherRecordUrls + 1) {
        PrintError("config takes --record-url at most " + std::to_string(kMostFurtherRecordUrls + 1) +
                   " times: the record's URL and up to " + std::to_string(kMostFurtherRecordUrls) + " further places");
        return 2;
    }
    std::string text;
    const ToolFailure refused = byUrl ? UrlConfig(urls, text)
                                      : ServerConfig(Option(invocation, L"--host"), Option(invocation, L"--port"), text);
    if (refused.failed())
        return PrintFailure(refused);
    const std::wstring path = invocation.arguments.empty() ? kDefaultConfigPath : invocation.arguments[0];
    const Failure written = ReplaceSmallFile(path, text);
    if (written.failed())
        return PrintFailure(About(path, written));
    std::string where = byUrl ? "the record at " + urls[0]
                              : "the record from " + Option(invocation, L"--host") + " port " +
                                    Option(invocation, L"--port");
    for (size_t i = 1; i < urls.size(); ++i)
        where += (i == 1 ? ", then at " : ", then ") + urls[i];
    PrintOut("wrote " + Utf8(path) + ": " + where + "\n");
    if (!byUrl)
        WarnOfPlainHttp(path, "the record from " + Option(invocation, L"--host") + " port " +
                                  Option(invocation, L"--port"));
    for (const std::string& url : urls) {
        if (IsPlainHttpUrl(url))
            WarnOfPlainHttp(path, "the record URL " + url);
    }
    return 0;
}
