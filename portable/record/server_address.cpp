#include "record/server_address.h"

#include "text/ascii.h"
#include "text/decimal.h"

#include <cstring>

namespace {

bool IsBracketed(const char* host, size_t length)
{
    return length >= 2 && host[0] == '[' && host[length - 1] == ']';
}

}  // namespace

/* Config file (after text-mode decoding):
     line 1   host, taken whole (a blank at either end stays part of it)
     LF
     line 2   port in decimal: [white space] [+|-] digits [anything]
     LF ...   everything after line 2 is ignored
   A host line may be an IPv6 literal, "::1" or "[::1]".
   A line ends at LF or at the end of the text. A missing line 2 gives port 0;
   so does a text whose lines end in CR alone, since all of it is line 1. */

int32_t ParsePortText(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Past the 32-bit range the number stays at its end, as strtol's would.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t magnitude = 0;
    bool overLimit = false;
    ScanDecimal(text + i, length - i, limit, magnitude, overLimit);
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

ServerAddress ParseServerAddress(const std::string& text)
{
    ServerAddress address;
    std::memset(address.host, 0, sizeof address.host);
    address.port = 0;

    const size_t hostEnd = text.find('\n');
    const size_t hostLength = hostEnd == std::string::npos ? text.size() : hostEnd;
    // A host that does not fit its field leaves the address unusable rather
    // than cut to a name that was never configured.
    if (hostLength < kHostFieldSize)
        std::memcpy(address.host, text.data(), hostLength);

    if (hostEnd == std::string::npos)
        return address;
    const size_t portStart = hostEnd + 1;
    const size_t portEnd = text.find('\n', portStart);
    const size_t portLength = (portEnd == std::string::npos ? text.size() : portEnd) - portStart;
    address.port = ParsePortText(text.data() + portStart, portLength);
    return address;
}

bool IsUsableAddress(const ServerAddress& address)
{
    return address.host[0] != '\0' && address.port != 0;
}

bool IsIpv6Literal(const char* host, size_t length)
{
    if (IsBracketed(host, length)) {
        ++host;
        length -= 2;
    }
    size_t colons = 0;
    for (size_t i = 0; i < length; ++i) {
        if (host[i] == ':')
            ++colons;
        else if (HexDigitValue(host[i]) < 0 && host[i] != '.')
            return false;
    }
    return colons >= 2;
}

std::string HostForLookup(const char* host)
{
    const size_t length = std::strlen(host);
    if (IsBracketed(host, length) && IsIpv6Literal(host, length))
        return std::string(host + 1, length - 2);
    return std::string(host, length);
}

std::string HostForHeader(const char* host)
{
    const size_t length = std::strlen(host);
    if (IsIpv6Literal(host, length) && !IsBracketed(host, length))
        return "[" + std::string(host, length) + "]";
    return std::string(host, length);
}
