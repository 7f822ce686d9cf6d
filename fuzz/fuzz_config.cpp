// Fuzzes the config file path: text-mode decoding, then the address parser
// and the choice between its two forms.
#include "record/record_address.h"
#include "record/server_address.h"
#include "text/text_mode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = DecodeTextMode(raw);
    if (text.size() > raw.size() || text.find('\x1a') != std::string::npos)
        std::abort();
    const ServerAddress address = ParseServerAddress(text);
    // The host is line 1 up to any NUL in it, or empty when line 1 does not
    // fit the field; it is always terminated inside the field.
    if (std::memchr(address.host, '\0', sizeof address.host) == nullptr)
        std::abort();
    const std::string line1 = text.substr(0, text.find('\n'));
    const std::string expected = line1.size() < kHostFieldSize ? line1.substr(0, line1.find('\0')) : "";
    if (expected != address.host)
        std::abort();
    if (text.find('\n') == std::string::npos && address.port != 0)
        std::abort();

    // A first line with a scheme is a URL, good or malformed, never a host;
    // any other config reads exactly as the two-line form always has.
    RecordAddress record;
    const Failure failure = ParseRecordAddress(text, record);
    const bool scheme = BeginsWithScheme(line1.data(), line1.size()) && !IsIpv6Literal(line1.data(), line1.size());
    if (record.isUrl != scheme)
        std::abort();
    if (record.isUrl) {
        if (failure.failed() && failure.reason != Reason::RecordUrlMalformed)
            std::abort();
        if (record.furtherUrls.size() > kMostFurtherRecordUrls || (failure.failed() && !record.furtherUrls.empty()))
            std::abort();
        for (const HttpUrl& further : record.furtherUrls) {
            const std::string formatted = FormatUrl(further);
            HttpUrl again;
            if (further.host.empty() || ParseHttpUrl(formatted.data(), formatted.size(), again).failed())
                std::abort();
        }
        if (!failure.failed()) {
            // What was read formats to a URL that reads back the same.
            const std::string formatted = FormatUrl(record.url);
            HttpUrl again;
            if (line1.size() >= kHostFieldSize || record.url.host.empty() || record.url.port == 0 ||
                record.url.path.empty() || record.url.path[0] != '/' ||
                ParseHttpUrl(formatted.data(), formatted.size(), again).failed() || FormatUrl(again) != formatted)
                std::abort();
        }
    } else {
        if (std::memcmp(record.server.host, address.host, sizeof address.host) != 0 ||
            record.server.port != address.port || failure.failed() == IsUsableAddress(address))
            std::abort();
        // A Host line never carries a line end or loses the host's bytes.
        const std::string header = HostForHeader(address.host);
        if (header.find(address.host) == std::string::npos || header.size() > std::strlen(address.host) + 2)
            std::abort();
    }
    return 0;
}
