#include "record/package_url.h"

#include "text/ascii.h"
#include "text/decimal.h"

#include <cstring>

/* Package location, as remoteLatestLauncherUrl holds it. A value that begins
   with a scheme,
       ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
   is a URL, and only these are fetched (scheme in any letter case):
       ( "http" / "https" ) ":" "//" host [ ":" port ] [ path ]
       host = 1*255 of ALPHA / DIGIT / "-" / "." / "_"    no user name, no IPv6 literal
       port = 1 to 65535 in decimal
       path = ( "/" / "?" ) *( bytes 0x21 to 0x7E )       "#" and what follows are dropped
   Any other value (a path, an empty value, a name without "/") is a path on
   the record's server, sent exactly as written.

   A redirect's Location is such a URL or a reference resolved against the
   URL it answered:
       "//" host ...   the same scheme
       "/" path        the same scheme, host and port
       "?" query       the same path
       anything else   relative to the path's last "/"
   With a record that came from a URL, a package path is a reference too:
       "/" path        the record's scheme, host and port
       "?" query       the record's path
       anything else   relative to the record's folder
   and "//" at its start, or an empty value, is refused.
   In every path taken from a URL, "." and ".." segments are resolved (the
   query is left alone), so a server that does not resolve them itself is not
   asked for a path the publisher never meant. */

namespace {

constexpr size_t kMaxHostLength = 255;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeByte(char c)
{
    return IsAsciiLetter(c) || IsDecimalDigit(c) || c == '+' || c == '-' || c == '.';
}

bool IsHostByte(char c)
{
    return IsAsciiLetter(c) || IsDecimalDigit(c) || c == '-' || c == '.' || c == '_';
}

// A byte that may stand in a request line as it is.
bool IsPathByte(char c)
{
    return c > 0x20 && c < 0x7F;
}

// Length of the scheme that `text` begins with, without its ":"; 0 when it
// begins with none.
size_t SchemeLength(const char* text, size_t length)
{
    if (length == 0 || !IsAsciiLetter(text[0]))
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if (text[i] == ':')
            return i;
        if (!IsSchemeByte(text[i]))
            return 0;
    }
    return 0;
}

// Length up to the first "#", which begins the fragment: never sent.
size_t WithoutFragment(const char* text, size_t length)
{
    const void* hash = std::memchr(text, '#', length);
    return hash == nullptr ? length : static_cast<size_t>(static_cast<const char*>(hash) - text);
}

// Resolves "." and ".." segments of a path that begins with "/".
std::string RemoveDotSegments(const std::string& path)
{
    std::string out;
    size_t at = 0;  // at a "/"
    while (at < path.size()) {
        size_t next = path.find('/', at + 1);
        if (next == std::string::npos)
            next = path.size();
        const bool last = next == path.size();
        const size_t segmentLength = next - at - 1;
        if (segmentLength == 1 && path[at + 1] == '.') {
            if (last)
                out += '/';
        } else if (segmentLength == 2 && path[at + 1] == '.' && path[at + 2] == '.') {
            const size_t cut = out.rfind('/');
            out.erase(cut == std::string::npos ? 0 : cut);
            if (last)
                out += '/';
        } else {
            out.append(path, at, next - at);
        }
        at = next;
    }
    return out.empty() ? std::string("/") : out;
}

// Sets url.path from `path` (which begins with "/"): every byte must be fit
// for a request line.
bool TakePath(const std::string& path, HttpUrl& url)
{
    for (char c : path) {
        if (!IsPathByte(c))
            return false;
    }
    const size_t query = path.find('?');
    if (query == std::string::npos) {
        url.path = RemoveDotSegments(path);
    } else {
        url.path = RemoveDotSegments(path.substr(0, query));
        url.path.append(path, query, std::string::npos);
    }
    return true;
}

// An absolute URL whose scheme is `schemeLength` bytes long; the fragment
// is already cut off.
Failure ParseAbsolute(const char* text, size_t length, size_t schemeLength, HttpUrl& url)
{
    HttpUrl parsed;
    if (EqualsIgnoringCase(text, schemeLength, "https"))
        parsed.secure = true;
    else if (EqualsIgnoringCase(text, schemeLength, "http"))
        parsed.secure = false;
    else
        return Fail(Reason::UrlSchemeUnsupported);

    const char* p = text + schemeLength + 1;
    const char* end = text + length;
    if (end - p < 2 || p[0] != '/' || p[1] != '/')
        return Fail(Reason::UrlMalformed);
    p += 2;
    const char* hostStart = p;
    while (p < end && IsHostByte(*p))
        ++p;
    const size_t hostLength = static_cast<size_t>(p - hostStart);
    if (hostLength == 0 || hostLength > kMaxHostLength)
        return Fail(Reason::UrlMalformed);
    parsed.host.assign(hostStart, hostLength);

    parsed.port = parsed.secure ? 443 : 80;
    if (p < end && *p == ':') {
        const char* portStart = ++p;
        while (p < end && IsDecimalDigit(*p))
            ++p;
        uint64_t port = 0;
        if (!ParseDecimal(portStart, static_cast<size_t>(p - portStart), 65535, port) || port == 0)
            return Fail(Reason::UrlMalformed);
        parsed.port = static_cast<uint16_t>(port);
    }
    // What follows the authority must begin the path or the query: a "@"
    // (a user name), a "[" or any other byte makes the URL malformed.
    std::string path;
    if (p == end)
        path = "/";
    else if (*p == '/')
        path.assign(p, end);
    else if (*p == '?')
        path = "/" + std::string(p, end);
    else
        return Fail(Reason::UrlMalformed);
    if (!TakePath(path, parsed))
        return Fail(Reason::UrlMalformed);
    url = parsed;
    return kSuccess;
}

// The path a relative reference names, against the base's path.
std::string MergePath(const std::string& basePath, const char* reference, size_t length)
{
    if (reference[0] == '?')
        return basePath.substr(0, basePath.find('?')) + std::string(reference, length);
    const std::string directory = basePath.substr(0, basePath.find('?'));
    return directory.substr(0, directory.rfind('/') + 1) + std::string(reference, length);
}

}  // namespace

Failure ReadPackageLocation(const char* value, size_t length, PackageLocation& location)
{
    const size_t schemeLength = SchemeLength(value, length);
    if (schemeLength == 0) {
        location.absolute = false;
        return kSuccess;
    }
    HttpUrl url;
    const Failure failure = ParseHttpUrl(value, length, url);
    if (failure.failed())
        return failure;
    location.absolute = true;
    location.url = url;
    return kSuccess;
}

bool BeginsWithScheme(const char* text, size_t length)
{
    return SchemeLength(text, length) > 0;
}

Failure ParseHttpUrl(const char* text, size_t length, HttpUrl& url)
{
    const size_t schemeLength = SchemeLength(text, length);
    if (schemeLength == 0 || length > kMaxUrlLength)
        return Fail(Reason::UrlMalformed);
    return ParseAbsolute(text, WithoutFragment(text, length), schemeLength, url);
}

Failure ResolvePackagePath(const HttpUrl& record, const char* path, size_t length, HttpUrl& url)
{
    length = WithoutFragment(path, length);
    if (length == 0 || (length >= 2 && path[0] == '/' && path[1] == '/'))
        return Fail(Reason::UrlMalformed);
    HttpUrl resolved;
    resolved.secure = record.secure;
    resolved.host = record.host;
    resolved.port = record.port;
    const std::string merged = path[0] == '/' ? std::string(path, length) : MergePath(record.path, path, length);
    if (!TakePath(merged, resolved))
        return Fail(Reason::UrlMalformed);
    url = resolved;
    return kSuccess;
}

bool IsRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

Failure ResolveRedirect(const HttpUrl& base, const char* location, size_t length, HttpUrl& next)
{
    if (length > kMaxUrlLength)
        return Fail(Reason::RedirectUnusable);
    length = WithoutFragment(location, length);
    if (length == 0)
        return Fail(Reason::RedirectUnusable);

    HttpUrl resolved;
    const size_t schemeLength = SchemeLength(location, length);
    if (schemeLength > 0) {
        if (ParseAbsolute(location, length, schemeLength, resolved).failed())
            return Fail(Reason::RedirectUnusable);
    } else if (length >= 2 && location[0] == '/' && location[1] == '/') {
        const std::string withScheme = (base.secure ? "https:" : "http:") + std::string(location, length);
        if (ParseAbsolute(withScheme.data(), withScheme.size(), base.secure ? 5 : 4, resolved).failed())
            return Fail(Reason::RedirectUnusable);
    } else {
        resolved.secure = base.secure;
        resolved.host = base.host;
        resolved.port = base.port;
        const std::string path =
            location[0] == '/' ? std::string(location, length) : MergePath(base.path, location, length);
        if (!TakePath(path, resolved))
            return Fail(Reason::RedirectUnusable);
    }
    // A download that began over TLS must not be finished in the clear.
    if (base.secure && !resolved.secure)
        return Fail(Reason::RedirectToHttp);
    next = resolved;
    return kSuccess;
}

std::string FormatUrl(const HttpUrl& url)
{
    std::string text = url.secure ? "https://" : "http://";
    text += url.host;
    if (url.port != (url.secure ? 443 : 80))
        text += ":" + std::to_string(url.port);
    return text + url.path;
}
