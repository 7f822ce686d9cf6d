#include "commands.h"

#include "decimal.h"
#include "record_address.h"
#include "text_mode.h"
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

// config.dat for the record at `url`, or a problem.
std::string UrlConfig(const std::string& url, std::string& text)
{
    if (HasStrayByte(url))
        return "--record-url holds a blank or a control byte";
    text = url + "\r\n";
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(text), read);
    if (!read.isUrl)
        return "--record-url " + url + " is no http:// or https:// URL";
    if (failure.failed())
        return "--record-url " + url +
               " is no usable http(s) URL (a host name or IPv4 address, a port from 1 to 65535, printable ASCII, at "
               "most " + std::to_string(kHostFieldSize - 1) + " characters); Renewer would refuse it";
    return std::string();
}

// config.dat for the server at `host` and `port`, or a problem.
std::string ServerConfig(const std::string& host, const std::string& port, std::string& text)
{
    uint64_t number = 0;
    if (!ParseDecimal(port.data(), port.size(), 65535, number) || number == 0)
        return "--port must be a number from 1 to 65535";
    if (host.empty() || HasStrayByte(host))
        return "--host must be a host name, an IPv4 address or an IPv6 literal, without blanks";
    text = host + "\r\n" + std::to_string(number) + "\r\n";
    RecordAddress read;
    const Failure failure = ParseRecordAddress(DecodeTextMode(text), read);
    if (read.isUrl)
        return "--host " + host + " reads as a URL; give it with --record-url";
    if (failure.failed() || host != read.server.host || read.server.port != static_cast<int32_t>(number))
        return "--host " + host + " is no usable host (at most " + std::to_string(kHostFieldSize - 1) +
               " characters); Renewer would refuse it";
    return std::string();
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
    const std::string problem = byUrl ? UrlConfig(Option(invocation, L"--record-url"), text)
                                      : ServerConfig(Option(invocation, L"--host"), Option(invocation, L"--port"), text);
    if (!problem.empty()) {
        PrintError(problem);
        return 1;
    }
    const std::wstring path = invocation.arguments.empty() ? kDefaultConfigPath : invocation.arguments[0];
    const std::string written = ReplaceFileContent(path, text);
    if (!written.empty()) {
        PrintError(written);
        return 1;
    }
    PrintOut("wrote " + Utf8(path) + ": " +
             (byUrl ? "the record at " + Option(invocation, L"--record-url")
                    : "the record from " + Option(invocation, L"--host") + " port " + Option(invocation, L"--port")) +
             "\n");
    return 0;
}
