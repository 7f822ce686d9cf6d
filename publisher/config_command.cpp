#include "commands.h"

#include "text/decimal.h"
#include "record/record_address.h"
#include "text/text_mode.h"
#include "small_file.h"
#include "tool_io.h"

#include <string>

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

// config.dat for the record at `url`.
ToolFailure UrlConfig(const std::string& url, std::string& text)
{
    const std::string about = "--record-url " + url;
    if (HasStrayByte(url))
        return About("--record-url", Fail(Reason::OptionBlank));
    text = url + "\r\n";
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(text), read);
    if (!read.isUrl)
        return About(about, Fail(Reason::RecordUrlNotUrl));
    if (failure.failed())
        return About(about, Fail(Reason::RecordUrlRefused, kHostFieldSize - 1));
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

}  // namespace

int RunConfig(const Invocation& invocation)
{
    const bool byUrl = invocation.options.count(L"--record-url") != 0;
    const bool byServer = invocation.options.count(L"--host") != 0 || invocation.options.count(L"--port") != 0;
    if (byUrl == byServer || (byServer && invocation.options.size() != 2)) {
        PrintError("config takes either --record-url URL or both --host HOST and --port PORT");
        return 2;
    }
    std::string text;
    const ToolFailure refused = byUrl ? UrlConfig(Option(invocation, L"--record-url"), text)
                                      : ServerConfig(Option(invocation, L"--host"), Option(invocation, L"--port"), text);
    if (refused.failed())
        return PrintFailure(refused);
    const std::wstring path = invocation.arguments.empty() ? kDefaultConfigPath : invocation.arguments[0];
    const Failure written = ReplaceSmallFile(path, text);
    if (written.failed())
        return PrintFailure(About(path, written));
    PrintOut("wrote " + Utf8(path) + ": " +
             (byUrl ? "the record at " + Option(invocation, L"--record-url")
                    : "the record from " + Option(invocation, L"--host") + " port " + Option(invocation, L"--port")) +
             "\n");
    return 0;
}
