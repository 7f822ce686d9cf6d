#include "http/http_request.h"

#include <gtest/gtest.h>

#include <string>

TEST(HttpRequest, ComposesTheFourLines)
{
    EXPECT_EQ(ComposeRequest("updates.test", "/remoteLauncherVersion.config"),
              "GET /remoteLauncherVersion.config HTTP/1.0\r\nHost: updates.test\r\nConnection: Close\r\n\r\n");
    EXPECT_EQ(ComposeRequest("updates.test", "/remoteLauncherVersion.config").size(), 85u);
    // Nothing is completed or escaped: an empty path gives two spaces.
    EXPECT_EQ(ComposeRequest("h", ""), "GET  HTTP/1.0\r\nHost: h\r\nConnection: Close\r\n\r\n");
    EXPECT_EQ(ComposeRequest("h", "a b?c"), "GET a b?c HTTP/1.0\r\nHost: h\r\nConnection: Close\r\n\r\n");
}

TEST(HttpRequest, ResumingAddsOneRangeLine)
{
    EXPECT_EQ(ComposeRequest("h", "/p", 0), ComposeRequest("h", "/p"));
    EXPECT_EQ(ComposeRequest("h", "/p", 150000),
              "GET /p HTTP/1.0\r\nHost: h\r\nConnection: Close\r\nRange: bytes=150000-\r\n\r\n");
}

TEST(HttpRequest, HoldsAnyLengthTheFieldsAllow)
{
    const std::string host(1023, 'h');
    const std::string path(199, 'p');
    const std::string request = ComposeRequest(host.c_str(), path.c_str());
    EXPECT_EQ(request.size(), 44 + host.size() + path.size());
    EXPECT_NE(request.find(host + "\r\nConnection"), std::string::npos);
}

TEST(HttpRequest, IpV6LiteralHostInBrackets)
{
    const struct {
        const char* host;
        const char* line;
    } rows[] = {
        {"::1", "Host: [::1]\r\n"},
        {"[::1]", "Host: [::1]\r\n"},
        {"2001:db8::7", "Host: [2001:db8::7]\r\n"},
        {"fe80::1", "Host: [fe80::1]\r\n"},
        {"::ffff:127.0.0.1", "Host: [::ffff:127.0.0.1]\r\n"},
        // Not IPv6 literals: sent exactly as written.
        {"127.0.0.1", "Host: 127.0.0.1\r\n"},
        {"beef", "Host: beef\r\n"},
        {"a:b", "Host: a:b\r\n"},             // one colon
        {"cafe::g", "Host: cafe::g\r\n"},     // g is no hex digit
        {"[::1", "Host: [::1\r\n"},           // unbalanced bracket
    };
    for (const auto& row : rows) {
        const std::string request = ComposeRequest(row.host, "/p");
        EXPECT_NE(request.find(std::string("\r\n") + row.line), std::string::npos) << row.host << ": " << request;
    }
}
