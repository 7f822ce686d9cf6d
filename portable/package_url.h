#pragma once
#include "failure.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Longest URL taken from a record or a redirect; anything longer is refused
// rather than cut.
constexpr size_t kMaxUrlLength = 8192;
constexpr int kMaxRedirects = 5;

// An absolute http or https URL, split the way a request needs it.
struct HttpUrl {
    bool secure;       // https
    std::string host;  // as written
    uint16_t port;     // 80 or 443 when the URL names none
    std::string path;  // from its "/" on, query included, fragment dropped; "/" at least
};

// Where remoteLatestLauncherUrl points: a path on the record's own server,
// sent as written, or an absolute URL.
struct PackageLocation {
    bool absolute;
    HttpUrl url;  // when absolute
};

// Reads remoteLatestLauncherUrl. A value that begins with a scheme is an
// http(s) URL or a failure (UrlSchemeUnsupported, UrlMalformed); every other
// value, an empty one included, is a path on the record's server.
Failure ReadPackageLocation(const char* value, size_t length, PackageLocation& location);

// 301, 302, 303, 307 and 308: the answer names where the resource is.
bool IsRedirectStatus(int status);

// The URL a redirect's Location value names, resolved against the URL that
// was asked for. RedirectUnusable for a value that is no http(s) URL or
// reference, RedirectToHttp for a step from https down to http.
Failure ResolveRedirect(const HttpUrl& base, const char* location, size_t length, HttpUrl& next);

// "http[s]://host[:port]/path", the port written only when not the default.
std::string FormatUrl(const HttpUrl& url);
