// Fuzzes the package location, redirect resolution and package paths on a
// record's URL: whatever the text, an accepted URL is one a request line can
// carry, formats back to itself, a redirect never leads from https to http,
// and a package path never leaves the record's scheme, host and port; and
// the URL as a diagnosis shows it shows no user info, query or fragment.
#include "diagnosis/url_for_diagnosis.h"
#include "record/package_url.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckUrl(const HttpUrl& url)
{
    if (url.host.empty() || url.port == 0 || url.path.empty() || url.path[0] != '/')
        std::abort();
    for (char c : url.host + url.path) {
        if (c <= 0x20 || c >= 0x7F || c == '#')
            std::abort();
    }
    // What is fetched reads back as the same URL.
    const std::string text = FormatUrl(url);
    PackageLocation again = {};
    if (ReadPackageLocation(text.data(), text.size(), again).failed() || !again.absolute ||
        again.url.secure != url.secure || again.url.host != url.host || again.url.port != url.port ||
        again.url.path != url.path)
        std::abort();
}

// A "?" or "#" only as the trailing "?..." or "#...", and, after a scheme,
// a "@" in the authority only as the user info's mark "...@".
void CheckShownUrl(const std::string& shown)
{
    const size_t mark = shown.find_first_of("?#");
    if (mark != std::string::npos && shown.compare(mark + 1, std::string::npos, "...") != 0)
        std::abort();
    const size_t scheme = shown.find("://");
    if (scheme == std::string::npos || scheme == 0 || !std::isalpha(static_cast<unsigned char>(shown[0])) ||
        shown.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") < scheme)
        return;
    const size_t authority = scheme + 3;
    const size_t authorityEnd = std::min(shown.find('/', authority), mark);
    for (size_t i = authority; i < authorityEnd && i < shown.size(); ++i) {
        if (shown[i] == '@' && (i != authority + 3 || shown.compare(authority, 3, "...") != 0))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool secureBase = (data[0] & 1) != 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    CheckShownUrl(UrlForDiagnosis(text, length));

    PackageLocation location = {};
    if (!ReadPackageLocation(text, length, location).failed() && location.absolute)
        CheckUrl(location.url);

    const std::string baseText = secureBase ? "https://a.example/v/w/setup.exe?t=1" : "http://a.example:8080/v/";
    PackageLocation base = {};
    if (ReadPackageLocation(baseText.data(), baseText.size(), base).failed())
        std::abort();
    HttpUrl next;
    const Failure failure = ResolveRedirect(base.url, text, length, next);
    if (!failure.failed()) {
        if (base.url.secure && !next.secure)
            std::abort();
        CheckUrl(next);
    } else if (failure.reason != Reason::RedirectUnusable && failure.reason != Reason::RedirectToHttp) {
        std::abort();
    }

    HttpUrl package;
    const Failure refused = ResolvePackagePath(base.url, text, length, package);
    if (!refused.failed()) {
        if (package.secure != base.url.secure || package.host != base.url.host || package.port != base.url.port)
            std::abort();
        CheckUrl(package);
    } else if (refused.reason != Reason::UrlMalformed) {
        std::abort();
    }
    return 0;
}
