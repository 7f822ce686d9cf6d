// config.dat's two forms, and where a package path then points.
#include "record/record_address.h"
#include "text/text_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the raw bytes through DecodeTextMode first, as config.dat's text is read, then parses; the
// failure goes out by reference and the address is returned even when parsing fails, so tests can
// see what was filled in before the failure.
RecordAddress Parse(const std::string& raw, Failure& failure)
{
    RecordAddress address = {};
    failure = ParseRecordAddress(DecodeTextMode(raw), address);
    return address;
}

}  // namespace

// The rows show the fetched form: scheme lowercased, fragment dropped, query and explicit port
// kept, an empty path written as "/", and CR LF at line end removed.
TEST(RecordAddress, UrlOnTheFirstLine)
{
    const struct {
        const char* raw;
        const char* url;  // as fetched
    } rows[] = {
        {"https://cdn.example.com/kestrova/remoteLauncherVersion.config\r\n",
         "https://cdn.example.com/kestrova/remoteLauncherVersion.config"},
        {"HTTP://127.0.0.1:8080/r?x=1#frag", "http://127.0.0.1:8080/r?x=1"},
        // A second line is not needed, and ignored when present.
        {"https://cdn.example.com:8443/r\n80\n", "https://cdn.example.com:8443/r"},
        {"https://cdn.example.com/r\nnot a port\n", "https://cdn.example.com/r"},
        {"https://host", "https://host/"},
    };
    for (const auto& row : rows) {
        Failure failure;
        const RecordAddress address = Parse(row.raw, failure);
        // On failure the message carries the description, so the refusing reason shows in the test
        // output.
        EXPECT_FALSE(failure.failed()) << row.raw << ": " << DescribeFailure(failure);
        EXPECT_TRUE(address.isUrl) << row.raw;
        // FormatUrl gives the URL as it will be fetched, so the rows compare normalised text.
        EXPECT_EQ(FormatUrl(address.url), row.url) << row.raw;
    }
}

TEST(RecordAddress, MalformedUrlsAreRefused)
{
    const std::string longest = "https://h/" + std::string(1023 - 10, 'p');
    const std::string tooLong = longest + "p";
    const char* rows[] = {
        "ftp://updates.example.com/remoteLauncherVersion.config\n",  // another scheme
        "localhost:8080\n80\n",                                     // a scheme, not a host
        "https:///remoteLauncherVersion.config\n",                  // no host
        "https://\n",
        "http:/host/r\n",
        "http://host:0/r\n",
        "http://host:65536/r\n",
        "http://host:/r\n",
        "http://[::1]:8080/r\n",                                    // no IPv6 literal in a URL
        "http://host/a b\n",
        "https://host/r\r80\r",                                     // CR alone ends no line
        tooLong.c_str(),
    };
    // Each row must fail with RecordUrlMalformed itself, not with some other failure such as
    // ConfigUnusable from the two-line form.
    for (const char* raw : rows) {
        Failure failure;
        Parse(raw, failure);
        EXPECT_EQ(failure.reason, Reason::RecordUrlMalformed) << raw << ": " << ReasonName(failure.reason);
    }
    Failure failure;
    // The 1023-byte URL, the boundary, is still taken.
    EXPECT_TRUE(Parse(longest, failure).isUrl);
    EXPECT_FALSE(failure.failed()) << DescribeFailure(failure);
}

TEST(RecordAddress, FurtherLinesNameMorePlacesOfTheRecord)
{
    // Again 1023 bytes, so a further URL may be as long as the first one.
    const std::string longest = "https://h/" + std::string(1023 - 10, 'p');
    const struct {
        std::string raw;
        Reason reason;
        std::vector<std::string> further;  // as fetched, in order
    } rows[] = {
        {"https://a.example.com/r\r\nhttps://b.example.com/r\r\nhttp://c.example.com:8080/r?k=1\r\n",
         Reason::None,
         {"https://b.example.com/r", "http://c.example.com:8080/r?k=1"}},
        // Lines that do not begin with a scheme stay ignored, between URLs too.
        {"https://a/r\n\n443\n# mirror below\nhttps://b/r\nfe80::1\n", Reason::None, {"https://b/r"}},
        {"https://a/r\nhttps://b/r\nhttps://c/r\nhttps://d/r\n", Reason::None,
         {"https://b/r", "https://c/r", "https://d/r"}},
        {"https://a/r\n" + longest + "\n", Reason::None, {longest}},
        // A fourth further URL, one that begins with a scheme and does not
        // parse, or one too long: a place the publisher meant, not a note.
        {"https://a/r\nhttps://b/r\nhttps://c/r\nhttps://d/r\nhttps://e/r\n", Reason::RecordUrlMalformed, {}},
        {"https://a/r\nhttps://b/r\nhttps://c/r\nhttps://d/r\nftp://e/r\n", Reason::RecordUrlMalformed, {}},
        {"https://a/r\nftp://b/r\n", Reason::RecordUrlMalformed, {}},
        {"https://a/r\nlocalhost:8080\n", Reason::RecordUrlMalformed, {}},
        {"https://a/r\nhttps://b/a b\n", Reason::RecordUrlMalformed, {}},
        {"https://a/r\n" + longest + "p\n", Reason::RecordUrlMalformed, {}},
        // The two-line form reads no further places.
        {"a.example.com\n80\nhttps://b/r\n", Reason::None, {}},
    };
    for (const auto& row : rows) {
        Failure failure;
        const RecordAddress address = Parse(row.raw, failure);
        // Each row must end with exactly its reason, Reason::None meaning no failure.
        EXPECT_EQ(failure.reason, row.reason) << row.raw << ": " << ReasonName(failure.reason);
        std::vector<std::string> further;
        // furtherUrls holds the lines after the first in file order, the first URL itself
        // excluded.
        for (const HttpUrl& url : address.furtherUrls)
            further.push_back(FormatUrl(url));
        EXPECT_EQ(further, row.further) << row.raw;
    }
    Failure failure;
    // Four further URLs fail the parse, yet the first line's host "a" is already in the address.
    EXPECT_EQ(Parse("https://a/r\nhttps://b/r\nhttps://c/r\nhttps://d/r\nhttps://e/r\n", failure).url.host, "a");
    // The failure's a is kHostFieldSize - 1 and its b one past kMostFurtherRecordUrls, here 4 for
    // the four further lines against three accepted.
    EXPECT_EQ(failure.a, kHostFieldSize - 1);
    EXPECT_EQ(failure.b, kMostFurtherRecordUrls + 1);
}

TEST(RecordAddress, TwoLineFormAsBefore)
{
    const struct {
        const char* raw;
        const char* host;
        int32_t port;
        Reason reason;
    } rows[] = {
        {"updates.example.com\r\n80\r\n", "updates.example.com", 80, Reason::None},
        {"::1\n8080\n", "::1", 8080, Reason::None},
        {"[::1]\n8080\n", "[::1]", 8080, Reason::None},
        {"fe80::1\n80\n", "fe80::1", 80, Reason::None},  // letters that could pass for a scheme
        {"host\n0\n", "host", 0, Reason::ConfigUnusable},
        {"\n80\n", "", 80, Reason::ConfigUnusable},
        {"", "", 0, Reason::ConfigUnusable},
        {"host", "host", 0, Reason::ConfigUnusable},
    };
    for (const auto& row : rows) {
        Failure failure;
        const RecordAddress address = Parse(row.raw, failure);
        EXPECT_EQ(failure.reason, row.reason) << row.raw;
        // Every row, failures included, stays in the two-line form, and host and port hold what
        // was read even when the address is refused.
        EXPECT_FALSE(address.isUrl) << row.raw;
        EXPECT_STREQ(address.server.host, row.host) << row.raw;
        EXPECT_EQ(address.server.port, row.port) << row.raw;
    }
}

TEST(RecordAddress, PackagePathsResolveAgainstTheRecordUrl)
{
    Failure failure;
    // Relative paths resolve against the record URL's directory, /kestrova/, dropping its last
    // segment and its query; scheme, host and port 8443 carry over.
    const RecordAddress record = Parse("https://cdn.example.com:8443/kestrova/remoteLauncherVersion.config?v=2", failure);
    ASSERT_FALSE(failure.failed());
    const struct {
        const char* value;
        Reason reason;
        const char* url;
    } rows[] = {
        {"/launcher/setup.exe", Reason::None, "https://cdn.example.com:8443/launcher/setup.exe"},
        {"launcher/1.0.4/setup.exe", Reason::None, "https://cdn.example.com:8443/kestrova/launcher/1.0.4/setup.exe"},
        {"../other/setup.exe?sig=a", Reason::None, "https://cdn.example.com:8443/other/setup.exe?sig=a"},
        // Absolute package URLs are as they were, whatever the record's.
        {"http://other.example.com/setup.exe", Reason::None, "http://other.example.com/setup.exe"},
        // A path that would name another host, no path at all, a byte no
        // request line may hold.
        {"//evil.example.com/setup.exe", Reason::UrlMalformed, ""},
        {"", Reason::UrlMalformed, ""},
        {"/launcher/set up.exe", Reason::UrlMalformed, ""},
        {"ftp://host/setup.exe", Reason::UrlSchemeUnsupported, ""},
    };
    for (const auto& row : rows) {
        PackageLocation location = {};
        failure = LocatePackage(record, row.value, std::strlen(row.value), location);
        EXPECT_EQ(failure.reason, row.reason) << row.value << ": " << ReasonName(failure.reason);
        if (!failure.failed()) {
            // With a URL-form record every location that succeeds is absolute, relative input
            // included.
            EXPECT_TRUE(location.absolute) << row.value;
            EXPECT_EQ(FormatUrl(location.url), row.url) << row.value;
        }
    }
}

TEST(RecordAddress, PackagePathsOnTheTwoLineServerStayPaths)
{
    Failure failure;
    const RecordAddress record = Parse("updates.example.com\n80\n", failure);
    ASSERT_FALSE(failure.failed());
    // On a two-line record no value fails and none becomes absolute, even "//x" and the empty path
    // that the URL form refuses.
    for (const char* value : {"/launcher/setup.exe", "//x", "", "setup.exe"}) {
        PackageLocation location = {};
        EXPECT_FALSE(LocatePackage(record, value, std::strlen(value), location).failed()) << value;
        EXPECT_FALSE(location.absolute) << value;
    }
}
