#pragma once
#include "diagnosis/failure.h"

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

// True when `text` begins with a scheme (letters, digits, "+", "-", "."
// from a letter on, then ":"): such a value is a URL, never a path.
bool BeginsWithScheme(const char* text, size_t length);

// Reads an absolute http(s) URL by the rules above: UrlSchemeUnsupported for
// another scheme, UrlMalformed for anything else that is not one.
Failure ParseHttpUrl(const char* text, size_t length, HttpUrl& url);

// The URL a package path names when the record itself came from `record`:
// the path on the record's scheme, host and port. A path that begins with
// "/" is taken from the root, any other relative to the record's folder.
// UrlMalformed for an empty path, one that begins with "//" (a path on a
// two-line server, another host to a URL: refused rather than guessed) and
// one with bytes no request line may hold.
Failure ResolvePackagePath(const HttpUrl& record, const char* path, size_t length, HttpUrl& url);

// 301, 302, 303, 307 and 308: the answer names where the resource is.
bool IsRedirectStatus(int status);

// The URL a redirect's Location value names, resolved against the URL that
// was asked for. RedirectUnusable for a value that is no http(s) URL or
// reference, RedirectToHttp for a step from https down to http.
Failure ResolveRedirect(const HttpUrl& base, const char* location, size_t length, HttpUrl& next);

// "http[s]://host[:port]/path", the port written only when not the default.
std::string FormatUrl(const HttpUrl& url);
