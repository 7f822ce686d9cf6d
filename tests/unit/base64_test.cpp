#include "keys/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

std::string AsText(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(Base64, RoundTripsTheRfcVectors)
{
    const char* const vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                      {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        const std::string data = v[0];
        EXPECT_EQ(EncodeBase64(reinterpret_cast<const unsigned char*>(data.data()), data.size()), v[1]);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(DecodeBase64(v[1], std::strlen(v[1]), bytes)) << v[1];
        EXPECT_EQ(AsText(bytes), data);
    }
    // Every byte value and both characters beyond the letters and digits.
    std::vector<unsigned char> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<unsigned char>(255 - i));
    const std::string text = EncodeBase64(all.data(), all.size());
    EXPECT_NE(text.find('+'), std::string::npos);
    EXPECT_NE(text.find('/'), std::string::npos);
    std::vector<unsigned char> back;
    ASSERT_TRUE(DecodeBase64(text.data(), text.size(), back));
    EXPECT_EQ(back, all);
}

TEST(Base64, RefusesEverythingButTheOneEncoding)
{
    const std::string refused[] = {
        "Zg",          // padding left out
        "Zg=",         // padding cut short
        "Zm9v=",       // not a whole group
        "Zg==Zg==",    // padding in the middle
        "Zm8=Zm9v",
        "Z===",        // a group with one character
        "====",
        "Zh==",        // bits beyond the data in the last character
        "Zm9=",
        "Zm9v\n",      // line break
        "Zm9 v",       // blank
        " Zm9v",
        "Zm-_",        // URL-safe alphabet
        "Zm9v\0"s,
        "Zg==\r\n",
    };
    for (const std::string& text : refused) {
        std::vector<unsigned char> bytes = {42};
        EXPECT_FALSE(DecodeBase64(text.data(), text.size(), bytes)) << text;
        EXPECT_EQ(bytes, std::vector<unsigned char>{42}) << text;  // untouched on failure
    }
}
