#include "record/record_address.h"

#include <algorithm>
#include <cstring>

/* config.dat's two forms (after text-mode decoding), told apart by line 1:
     http[s]://host[:port][/path][?query]    the record's URL, by the URL
     [LF http[s]://... ]                     rules of remoteLatestLauncherUrl;
                                             up to 3 further lines that begin
                                             with a scheme name further places
                                             of the same record, in the order
                                             they are tried; other lines are
                                             ignored
     host LF port ...                        the server; the record is asked
                                             for at its fixed path; what
                                             follows line 2 is ignored
   A line that begins with a scheme ("ftp:", "localhost:8080") is a URL, and
   a malformed one: line 1 is never read as a host, and a further line is
   never skipped as a note, since a publisher who wrote it meant a place. An
   IPv6 literal ("fe80::1", whose letters could pass for a scheme) is a host,
   or a line to ignore. A URL must fit the host field (at most 1023
   characters), as a host must. */

namespace {

bool IsUrlLine(const char* line, size_t length)
{
    return !IsIpv6Literal(line, length) && BeginsWithScheme(line, length);
}

Failure Malformed()
{
    return Fail(Reason::RecordUrlMalformed, kHostFieldSize - 1, kMostFurtherRecordUrls + 1);
}

Failure ParseUrlLine(const char* line, size_t length, HttpUrl& url)
{
    if (length >= kHostFieldSize || ParseHttpUrl(line, length, url).failed())
        return Malformed();
    return kSuccess;
}

}  // namespace

Failure ParseRecordAddress(const std::string& text, RecordAddress& address)
{
    const size_t lineEnd = text.find('\n');
    const size_t lineLength = lineEnd == std::string::npos ? text.size() : lineEnd;
    address.isUrl = IsUrlLine(text.data(), lineLength);
    address.furtherUrls.clear();
    if (address.isUrl) {
        std::memset(&address.server, 0, sizeof address.server);
        Failure failure = ParseUrlLine(text.data(), lineLength, address.url);
        for (size_t at = lineLength; !failure.failed() && at < text.size();) {
            const size_t start = at + 1;
            const size_t end = std::min(text.find('\n', start), text.size());
            at = end;
            if (!IsUrlLine(text.data() + start, end - start))
                continue;
            HttpUrl further;
            failure = ParseUrlLine(text.data() + start, end - start, further);
            if (!failure.failed() && address.furtherUrls.size() == kMostFurtherRecordUrls)
                failure = Malformed();
            if (!failure.failed())
                address.furtherUrls.push_back(further);
        }
        if (failure.failed())
            address.furtherUrls.clear();
        return failure;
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
