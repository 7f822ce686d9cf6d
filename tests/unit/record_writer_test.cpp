#include "record_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ReleaseFields Fields()
{
    ReleaseFields fields;
    fields.version = "1.0.4";
    fields.url = "/launcher/1.0.4/setup.exe";
    fields.size = 300000;
    for (size_t i = 0; i < sizeof fields.sha256; ++i)
        fields.sha256[i] = static_cast<unsigned char>(0xA0 + i);
    return fields;
}

}  // namespace

TEST(RecordWriter, WritesOneKeyALineAndReadsBackTheSame)
{
    ReleaseFields fields = Fields();
    fields.expires = "2027-01-31T23:59:59Z";
    fields.sequence = 9223372036854775807u;
    fields.signature = "MAYCAQECAQI=";
    EXPECT_EQ(RecordFieldsProblem(fields), "");
    const std::string record = WriteRecordText(fields);
    EXPECT_EQ(record,
              "latestVersion=1.0.4\n"
              "remoteLatestLauncherUrl=/launcher/1.0.4/setup.exe\n"
              "remoteLatestLauncherSize=300000\n"
              "remoteLatestLauncherSha256=a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf\n"
              "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n"
              "remoteLatestLauncherSequence=9223372036854775807\n"
              "remoteLatestLauncherSignature=MAYCAQECAQI=\n");
    VersionInfo info;
    EXPECT_TRUE(RecordReadsBack(record, fields, info));
    EXPECT_EQ(info.signature.rs[63], 2);
    EXPECT_EQ(info.signature.sequence, 9223372036854775807u);
    // A sequence the record does not carry as meant is caught.
    fields.sequence = 7;
    EXPECT_FALSE(RecordReadsBack(record, fields, info));
    fields.sequence = 9223372036854775808u;
    EXPECT_NE(RecordFieldsProblem(fields).find("the sequence must be at most"), std::string::npos);

    // Without expiry, sequence and signature, none of their keys appears.
    EXPECT_EQ(WriteRecordText(Fields()).find("Expires"), std::string::npos);
    EXPECT_EQ(WriteRecordText(Fields()).find("Sequence"), std::string::npos);
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(Fields()), Fields(), info));
}

TEST(RecordWriter, RefusesValuesTheRecordCannotCarry)
{
    // (what, version, url, expires, words the problem must say: it names
    // the value at fault and why, not merely that something is)
    const struct {
        const char* what;
        std::string version, url, expires;
        const char* says;
    } cases[] = {
        {"version of 20", std::string(20, '9'), "/a.exe", "", "the version has 20 characters"},
        {"empty version", "", "/a.exe", "", "the version is empty"},
        {"blank in the version", "1.0 beta", "/a.exe", "", "the version holds a blank"},
        {"tab in the version", "1.0\tb", "/a.exe", "", "the version holds a blank, a control character"},
        {"non-ASCII version", "1.0\xE7\x89\x88", "/a.exe", "", "outside ASCII"},
        {"path of 200", "1.0.4", "/" + std::string(199, 'p'), "", "the path has 200 characters"},
        {"empty path", "1.0.4", "", "", "the path is empty"},
        {"path with a blank", "1.0.4", "/my setup.exe", "", "the path holds a blank"},
        {"path without the slash", "1.0.4", "launcher/setup.exe", "", "the path must begin with \"/\""},
        {"URL of another scheme", "1.0.4", "ftp://cdn.example.com/setup.exe", "", "not one Renewer fetches"},
        {"URL without //", "1.0.4", "https:/cdn.example.com/setup.exe", "", "not one Renewer fetches"},
        {"URL with port 0", "1.0.4", "https://cdn.example.com:0/setup.exe", "", "not one Renewer fetches"},
        {"expiry in another form", "1.0.4", "/a.exe", "2027-01-31 23:59:59", "the expiry must be a UTC time"},
    };
    for (const auto& c : cases) {
        ReleaseFields fields = Fields();
        fields.version = c.version;
        fields.url = c.url;
        fields.expires = c.expires;
        const std::string problem = RecordFieldsProblem(fields);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    }
    // A package on a CDN: the URL as Renewer will fetch it.
    ReleaseFields cdn = Fields();
    cdn.url = "HTTPS://cdn.example.com:8443/kestrova/1.0.4/setup.exe?sig=a";
    EXPECT_EQ(RecordFieldsProblem(cdn), "");
    ReleaseFields longest = Fields();
    longest.version = std::string(19, '9');
    longest.url = "/" + std::string(198, 'p');
    EXPECT_EQ(RecordFieldsProblem(longest), "");
    VersionInfo info;
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(longest), longest, info));
}

TEST(RecordWriter, ReadBackCatchesAKeyShadowedByAValue)
{
    // The size key's first occurrence is inside the path: Renewer would read
    // a size of 5.
    ReleaseFields fields = Fields();
    fields.url = "/remoteLatestLauncherSize=5/setup.exe";
    EXPECT_EQ(RecordFieldsProblem(fields), "");
    VersionInfo info;
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(fields), fields, info));
    // A key name that Renewer finds in its own line first does no harm.
    fields.url = "/latestVersion=9/setup.exe";
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(fields), fields, info));
    // Nor does a record that says something else than meant pass.
    ReleaseFields other = Fields();
    other.size = 300001;
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(Fields()), other, info));
}

TEST(RecordWriter, PlainPathSegments)
{
    for (const char* plain : {"1.0.4", "setup.exe", "v2_beta+3-rc", "A"})
        EXPECT_TRUE(IsPlainPathSegment(plain)) << plain;
    for (const char* refused : {"", ".", "..", "a/b", "a\\b", "a b", "a%20", "a?b", "a#b", "a:b", "\xE7\x89\x88"})
        EXPECT_FALSE(IsPlainPathSegment(refused)) << refused;
}
