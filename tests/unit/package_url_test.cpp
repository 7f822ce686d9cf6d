// Where remoteLatestLauncherUrl points, and where a redirect leads.
#include "record/package_url.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct LocationRow {
    const char* value;
    Reason reason;       // None: accepted
    bool absolute;
    const char* formatted;  // the URL as it is fetched, when absolute
};

const LocationRow kLocations[] = {
    // Paths on the record's server, sent as written.
    {"/launcher/setup.exe", Reason::None, false, ""},
    {"", Reason::None, false, ""},
    {"setup.exe", Reason::None, false, ""},
    {"launcher/http://x", Reason::None, false, ""},   // "/" before any ":"
    {"1http://host/x", Reason::None, false, ""},      // a scheme begins with a letter
    {"/a:b", Reason::None, false, ""},
    // http and https in any case, default ports dropped, fragment dropped.
    {"http://cdn.example.com/launcher/setup.exe", Reason::None, true, "http://cdn.example.com/launcher/setup.exe"},
    {"HTTPS://Cdn.Example.com:443/v1.0.4/setup.exe", Reason::None, true, "https://Cdn.Example.com/v1.0.4/setup.exe"},
    {"hTTp://127.0.0.1:8080/a?sig=x%2Fy&e=1", Reason::None, true, "http://127.0.0.1:8080/a?sig=x%2Fy&e=1"},
    {"https://host", Reason::None, true, "https://host/"},
    {"https://host?x=1", Reason::None, true, "https://host/?x=1"},
    {"https://host/a/./b/../c#frag", Reason::None, true, "https://host/a/c"},
    {"https://host/../..", Reason::None, true, "https://host/"},
    {"http://host:00080/x", Reason::None, true, "http://host/x"},
    {"http://host:65535/x", Reason::None, true, "http://host:65535/x"},
    // Other schemes: not fetched at all.
    {"ftp://host/setup.exe", Reason::UrlSchemeUnsupported, false, ""},
    {"file:///C:/setup.exe", Reason::UrlSchemeUnsupported, false, ""},
    {"C:\\Games\\setup.exe", Reason::UrlSchemeUnsupported, false, ""},
    {"localhost:8080/setup.exe", Reason::UrlSchemeUnsupported, false, ""},
    {"httpx://host/x", Reason::UrlSchemeUnsupported, false, ""},
    {"svn+ssh:x", Reason::UrlSchemeUnsupported, false, ""},
    // http(s) URLs that are not well formed.
    {"http:/host/x", Reason::UrlMalformed, false, ""},
    {"http:host/x", Reason::UrlMalformed, false, ""},
    {"https:", Reason::UrlMalformed, false, ""},
    {"http:///x", Reason::UrlMalformed, false, ""},
    {"http://:80/x", Reason::UrlMalformed, false, ""},
    {"http://host:/x", Reason::UrlMalformed, false, ""},
    {"http://host:0/x", Reason::UrlMalformed, false, ""},
    {"http://host:65536/x", Reason::UrlMalformed, false, ""},
    {"http://host:99999999999999999999/x", Reason::UrlMalformed, false, ""},
    {"http://host:8o/x", Reason::UrlMalformed, false, ""},
    {"http://host:-1/x", Reason::UrlMalformed, false, ""},
    {"http://user:pw@host/x", Reason::UrlMalformed, false, ""},
    {"http://[::1]/x", Reason::UrlMalformed, false, ""},
    {"http://ho st/x", Reason::UrlMalformed, false, ""},
    {"http://host/a b", Reason::UrlMalformed, false, ""},
    {"http://host/\x7f", Reason::UrlMalformed, false, ""},
    {"http://host/\xe4\xb8\xad", Reason::UrlMalformed, false, ""},
};

TEST(PackageLocation, PathsUrlsAndRefusals)
{
    for (const LocationRow& row : kLocations) {
        PackageLocation location = {};
        const Failure failure = ReadPackageLocation(row.value, std::strlen(row.value), location);
        EXPECT_EQ(failure.reason, row.reason) << row.value << ": " << ReasonName(failure.reason);
        if (failure.failed())
            continue;
        EXPECT_EQ(location.absolute, row.absolute) << row.value;
        if (row.absolute) {
            EXPECT_EQ(FormatUrl(location.url), row.formatted) << row.value;
        }
    }
}

TEST(PackageLocation, SplitsForTheRequest)
{
    PackageLocation location = {};
    const std::string value = "https://cdn.example.com:8443/v/setup.exe?token=a";
    ASSERT_FALSE(ReadPackageLocation(value.data(), value.size(), location).failed());
    EXPECT_TRUE(location.url.secure);
    EXPECT_EQ(location.url.host, "cdn.example.com");
    EXPECT_EQ(location.url.port, 8443);
    EXPECT_EQ(location.url.path, "/v/setup.exe?token=a");

    const std::string plain = "http://cdn.example.com/v/setup.exe";
    ASSERT_FALSE(ReadPackageLocation(plain.data(), plain.size(), location).failed());
    EXPECT_FALSE(location.url.secure);
    EXPECT_EQ(location.url.port, 80);
}

TEST(PackageLocation, BoundedByLength)
{
    // Only the bytes given are read: a URL cut short of its port is malformed.
    const char text[] = "http://host:8080/x";
    PackageLocation location = {};
    EXPECT_EQ(ReadPackageLocation(text, 12, location).reason, Reason::UrlMalformed);
    const std::string huge = "https://host/" + std::string(kMaxUrlLength, 'a');
    EXPECT_EQ(ReadPackageLocation(huge.data(), huge.size(), location).reason, Reason::UrlMalformed);
}

struct RedirectRow {
    const char* base;
    const char* location;
    Reason reason;
    const char* resolved;
};

const RedirectRow kRedirects[] = {
    {"http://a.example/v/setup.exe", "https://cdn.example/v/setup.exe", Reason::None, "https://cdn.example/v/setup.exe"},
    {"https://a.example/v/setup.exe", "HTTPS://b.example:8443/x", Reason::None, "https://b.example:8443/x"},
    {"https://a.example:444/v/setup.exe", "/w/setup.exe", Reason::None, "https://a.example:444/w/setup.exe"},
    {"https://a.example/v/setup.exe?t=1", "other.exe", Reason::None, "https://a.example/v/other.exe"},
    {"https://a.example/v/w/setup.exe", "../x/setup.exe", Reason::None, "https://a.example/v/x/setup.exe"},
    {"https://a.example/v/setup.exe?t=1", "?t=2", Reason::None, "https://a.example/v/setup.exe?t=2"},
    {"https://a.example/v/setup.exe", "//b.example/x#part", Reason::None, "https://b.example/x"},
    {"http://a.example/v/setup.exe", "//b.example:81/x", Reason::None, "http://b.example:81/x"},
    // Down from https to http, also when written without the scheme's case.
    {"https://a.example/v/setup.exe", "http://a.example/v/setup.exe", Reason::RedirectToHttp, ""},
    {"https://a.example/v/setup.exe", "HTTP://a.example:443/x", Reason::RedirectToHttp, ""},
    // Nothing usable to go to.
    {"https://a.example/v/setup.exe", "", Reason::RedirectUnusable, ""},
    {"https://a.example/v/setup.exe", "#top", Reason::RedirectUnusable, ""},
    {"https://a.example/v/setup.exe", "ftp://a.example/setup.exe", Reason::RedirectUnusable, ""},
    {"https://a.example/v/setup.exe", "https://:0/x", Reason::RedirectUnusable, ""},
    {"https://a.example/v/setup.exe", "/a b", Reason::RedirectUnusable, ""},
    {"https://a.example/v/setup.exe", "//", Reason::RedirectUnusable, ""},
};

TEST(Redirect, ResolvesAgainstTheUrlAskedFor)
{
    for (const RedirectRow& row : kRedirects) {
        PackageLocation base = {};
        ASSERT_FALSE(ReadPackageLocation(row.base, std::strlen(row.base), base).failed()) << row.base;
        HttpUrl next;
        const Failure failure = ResolveRedirect(base.url, row.location, std::strlen(row.location), next);
        EXPECT_EQ(failure.reason, row.reason) << row.location << ": " << ReasonName(failure.reason);
        if (!failure.failed()) {
            EXPECT_EQ(FormatUrl(next), row.resolved) << row.location;
        }
    }
}

TEST(Redirect, WhichStatusesRedirect)
{
    for (int status : {301, 302, 303, 307, 308})
        EXPECT_TRUE(IsRedirectStatus(status)) << status;
    for (int status : {200, 206, 300, 304, 305, 306, 309, 404})
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

}  // namespace
