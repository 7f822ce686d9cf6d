#include "record/record_address.h"

#include <cstring>

/* config.dat's two forms (after text-mode decoding), told apart by line 1:
     http[s]://host[:port][/path][?query]    the record's URL, by the URL
                                             rules of remoteLatestLauncherUrl;
                                             what follows line 1 is ignored
     host LF port ...                        the server; the record is asked
                                             for at its fixed path
   A line 1 that begins with a scheme ("ftp:", "localhost:8080") is a URL,
   and a malformed one: it is never read as a host. An IPv6 literal
   ("fe80::1", whose letters could pass for a scheme) is a host. A URL must
   fit the host field (at most 1023 characters), as a host must. */

Failure ParseRecordAddress(const std::string& text, RecordAddress& address)
{
    const size_t lineEnd = text.find('\n');
    const size_t lineLength = lineEnd == std::string::npos ? text.size() : lineEnd;
    address.isUrl = !IsIpv6Literal(text.data(), lineLength) && BeginsWithScheme(text.data(), lineLength);
    if (address.isUrl) {
        std::memset(&address.server, 0, sizeof address.server);
        if (lineLength >= kHostFieldSize || ParseHttpUrl(text.data(), lineLength, address.url).failed())
            return Fail(Reason::RecordUrlMalformed, kHostFieldSize - 1);
        return kSuccess;
    }
    address.server = ParseServerAddress(text);
    if (!IsUsableAddress(address.server))
        return Fail(Reason::ConfigUnusable);
    return kSuccess;
}

Failure LocatePackage(const RecordAddress& record, const char* value, size_t length, PackageLocation& location)
{
    Failure failure = ReadPackageLocation(value, length, location);
    if (failure.failed() || location.absolute || !record.isUrl)
        return failure;
    failure = ResolvePackagePath(record.url, value, length, location.url);
    if (failure.failed())
        return failure;
    location.absolute = true;
    return kSuccess;
}
