/*
 * Tests the writer that turns ReleaseFields into a record's text, one key=value line per field.
 * CheckRecordFields refuses, with a specific reason and a value in a, fields the record cannot
 * carry; WriteRecordText writes keys in a fixed order, optional keys only when set;
 * RecordReadsBack reads the written text back into a VersionInfo and compares it with the fields
 * meant, catching text that would read otherwise, such as a key shadowed by an earlier value.
 * Rollouts and their fallback releases go through CheckRolloutFields with the release's own
 * version and then through the same writing and read-back.
 */
#include "record/record_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest valid release: version, rooted path, size and a hash of bytes 0xA0 to 0xBF, which
// the record writes as lowercase hex a0a1...bf; expiry, sequence, product, signature, mirrors and
// rollout stay unset, so their keys do not appear.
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
    // 9223372036854775807 is 2^63 - 1, the largest sequence taken; 2^63 below is refused as
    // SequenceTooLarge.
    fields.sequence = 9223372036854775807u;
    fields.product = "kestrova-beta";
    fields.signature = "MAYCAQECAQI=";
    EXPECT_FALSE(CheckRecordFields(fields).failed());
    const std::string record = WriteRecordText(fields);
    // Keys follow this fixed order: version, URL, size, hash, then expiry, sequence, product and
    // signature last.
    EXPECT_EQ(record,
              "latestVersion=1.0.4\n"
              "remoteLatestLauncherUrl=/launcher/1.0.4/setup.exe\n"
              "remoteLatestLauncherSize=300000\n"
              "remoteLatestLauncherSha256=a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf\n"
              "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n"
              "remoteLatestLauncherSequence=9223372036854775807\n"
              "remoteLatestLauncherProduct=kestrova-beta\n"
              "remoteLatestLauncherSignature=MAYCAQECAQI=\n");
    VersionInfo info;
    // Read-back fills info from the text, so the signature and the sequence can be checked as the
    // reader would see them.
    EXPECT_TRUE(RecordReadsBack(record, fields, info));
    EXPECT_EQ(info.signature.rs[63], 2);
    EXPECT_EQ(info.signature.sequence, 9223372036854775807u);
    // A sequence the record does not carry as meant is caught.
    fields.sequence = 7;
    EXPECT_FALSE(RecordReadsBack(record, fields, info));
    fields.sequence = 9223372036854775807u;
    // Nor is a product other than meant.
    fields.product = "kestrova";
    EXPECT_FALSE(RecordReadsBack(record, fields, info));
    // A blank in the product is refused before any writing.
    fields.product = "kestrova beta";
    EXPECT_EQ(CheckRecordFields(fields).reason, Reason::ProductOptionMalformed);
    // An empty product means no product key is meant, yet this record carries one, so read-back
    // fails.
    fields.product.clear();
    EXPECT_FALSE(RecordReadsBack(record, fields, info));
    fields.sequence = 9223372036854775808u;
    EXPECT_EQ(CheckRecordFields(fields).reason, Reason::SequenceTooLarge);

    // Without expiry, sequence, product and signature, none of their keys appears.
    EXPECT_EQ(WriteRecordText(Fields()).find("Expires"), std::string::npos);
    EXPECT_EQ(WriteRecordText(Fields()).find("Sequence"), std::string::npos);
    EXPECT_EQ(WriteRecordText(Fields()).find("Product"), std::string::npos);
    // Without those keys the text still reads back as the fields.
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(Fields()), Fields(), info));
}

TEST(RecordWriter, RefusesValuesTheRecordCannotCarry)
{
    // (what, version, url, expires, the reason, its a): each case is refused
    // for the value at fault and why, not merely refused.
    const struct {
        const char* what;
        std::string version, url, expires;
        Reason reason;
        uint64_t a;
    } cases[] = {
        {"version of 20", std::string(20, '9'), "/a.exe", "", Reason::VersionTooLong, 20},
        {"empty version", "", "/a.exe", "", Reason::VersionEmpty, 0},
        {"blank in the version", "1.0 beta", "/a.exe", "", Reason::VersionNotPrintable, 0},
        {"tab in the version", "1.0\tb", "/a.exe", "", Reason::VersionNotPrintable, 0},
        {"non-ASCII version", "1.0\xE7\x89\x88", "/a.exe", "", Reason::VersionNotPrintable, 0},
        {"path of 200", "1.0.4", "/" + std::string(199, 'p'), "", Reason::PathTooLong, 200},
        {"empty path", "1.0.4", "", "", Reason::PathEmpty, 0},
        {"path with a blank", "1.0.4", "/my setup.exe", "", Reason::PathNotPrintable, 0},
        {"path without the slash", "1.0.4", "launcher/setup.exe", "", Reason::PathNotRooted, 0},
        {"URL of another scheme", "1.0.4", "ftp://cdn.example.com/setup.exe", "", Reason::UrlNotFetched,
         static_cast<uint64_t>(Reason::UrlSchemeUnsupported)},
        {"URL without //", "1.0.4", "https:/cdn.example.com/setup.exe", "", Reason::UrlNotFetched,
         static_cast<uint64_t>(Reason::UrlMalformed)},
        {"URL with port 0", "1.0.4", "https://cdn.example.com:0/setup.exe", "", Reason::UrlNotFetched,
         static_cast<uint64_t>(Reason::UrlMalformed)},
        {"expiry in another form", "1.0.4", "/a.exe", "2027-01-31 23:59:59", Reason::ExpiryUnwritable, 0},
    };
    for (const auto& c : cases) {
        ReleaseFields fields = Fields();
        fields.version = c.version;
        fields.url = c.url;
        fields.expires = c.expires;
        const Failure failure = CheckRecordFields(fields);
        // Compared as names so that a mismatch prints readable reasons rather than numbers.
        EXPECT_EQ(ReasonName(failure.reason), std::string(ReasonName(c.reason))) << c.what;
        EXPECT_EQ(failure.a, c.a) << c.what;
    }
    // The publisher's message names the value at fault and the rule.
    EXPECT_EQ(ExplainFailure(Fail(Reason::VersionTooLong, 20, 19)),
              "the version has 20 characters; a record carries 19 at most");
    EXPECT_EQ(ExplainFailure(Fail(Reason::UrlNotFetched, static_cast<uint64_t>(Reason::UrlSchemeUnsupported))),
              "the URL is not one Renewer fetches (url-scheme-unsupported): write http://HOST[:PORT]/PATH or "
              "https://HOST[:PORT]/PATH");
    // A package on a CDN: the URL as Renewer will fetch it.
    ReleaseFields cdn = Fields();
    // Upper-case scheme, explicit port and query are all taken in a package URL.
    cdn.url = "HTTPS://cdn.example.com:8443/kestrova/1.0.4/setup.exe?sig=a";
    EXPECT_FALSE(CheckRecordFields(cdn).failed());
    ReleaseFields longest = Fields();
    longest.version = std::string(19, '9');
    longest.url = "/" + std::string(198, 'p');
    EXPECT_FALSE(CheckRecordFields(longest).failed());
    VersionInfo info;
    // The longest version and path also survive writing and reading back.
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(longest), longest, info));
}

TEST(RecordWriter, MirrorsAfterTheOtherKeysAsMeant)
{
    ReleaseFields fields = Fields();
    fields.product = "kestrova";
    // A mirror may be an absolute URL or a rooted path; mirrors are numbered from 1 and written
    // after the product and before the signature.
    fields.mirrors = {"https://a.example.com/setup.exe?sig=1", "/mirror/setup.exe"};
    fields.signature = "MAYCAQECAQI=";
    EXPECT_FALSE(CheckRecordFields(fields).failed());
    const std::string record = WriteRecordText(fields);
    EXPECT_EQ(record.substr(record.find("remoteLatestLauncherProduct")),
              "remoteLatestLauncherProduct=kestrova\n"
              "remoteLatestLauncherMirror1=https://a.example.com/setup.exe?sig=1\n"
              "remoteLatestLauncherMirror2=/mirror/setup.exe\n"
              "remoteLatestLauncherSignature=MAYCAQECAQI=\n");
    VersionInfo info;
    EXPECT_TRUE(RecordReadsBack(record, fields, info));
    EXPECT_STREQ(info.mirrors[1], "/mirror/setup.exe");
    // A mirror the record does not carry as meant, or a fourth, is caught.
    ReleaseFields other = fields;
    // The fields meant name one mirror fewer than the record holds, so read-back fails.
    other.mirrors.pop_back();
    EXPECT_FALSE(RecordReadsBack(record, other, info));
    other.mirrors = {"https://a/1", "https://a/2", "https://a/3", "https://a/4"};
    // Four mirrors do not read back as meant, so a record carries three at most.
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(other), other, info));
    // Each mirror by the URL's rules.
    for (const char* bad : {"ftp://a.example.com/setup.exe", "mirror/setup.exe", ""}) {
        other.mirrors = {"https://a/1", bad};
        EXPECT_TRUE(CheckRecordFields(other).failed()) << bad;
        // Each bad mirror is refused with the reason CheckPackagePlace gives it alone, so mirrors
        // follow the package URL's rules.
        EXPECT_EQ(CheckRecordFields(other).reason, CheckPackagePlace(bad).reason) << bad;
    }
}

TEST(RecordWriter, ReadBackCatchesAKeyShadowedByAValue)
{
    // The size key's first occurrence is inside the path: Renewer would read
    // a size of 5.
    ReleaseFields fields = Fields();
    // The path line comes before the size line and holds the size key, so a reader taking the
    // first match reads 5; CheckRecordFields lets it pass and only read-back catches it.
    fields.url = "/remoteLatestLauncherSize=5/setup.exe";
    EXPECT_FALSE(CheckRecordFields(fields).failed());
    VersionInfo info;
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(fields), fields, info));
    // A key name that Renewer finds in its own line first does no harm.
    fields.url = "/latestVersion=9/setup.exe";
    // Here the first match is the record's own first line, so the value inside the path is never
    // reached.
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(fields), fields, info));
    // Nor does a record that says something else than meant pass.
    ReleaseFields other = Fields();
    other.size = 300001;
    // The text is written from one set of fields and compared with another that differs only in
    // size.
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(Fields()), other, info));
}

TEST(RecordWriter, PlainPathSegments)
{
    // Letters, digits, dots, underscores, plus and hyphen pass, as these examples show.
    for (const char* plain : {"1.0.4", "setup.exe", "v2_beta+3-rc", "A"})
        EXPECT_TRUE(IsPlainPathSegment(plain)) << plain;
    // Empty, "." and "..", either slash, a blank, percent, query and fragment marks, a colon and
    // bytes outside ASCII are all refused.
    for (const char* refused : {"", ".", "..", "a/b", "a\\b", "a b", "a%20", "a?b", "a#b", "a:b", "\xE7\x89\x88"})
        EXPECT_FALSE(IsPlainPathSegment(refused)) << refused;
}

namespace {

// A named rollout at the given percent with a complete fallback release 1.0.3, whose hash bytes
// run 0x10 to 0x2F.
RolloutFields Fallback(uint64_t percent)
{
    RolloutFields rollout;
    rollout.named = true;
    rollout.percent = percent;
    rollout.version = "1.0.3";
    rollout.url = "/launcher/1.0.3/setup.exe";
    rollout.size = 299999;
    for (size_t i = 0; i < sizeof rollout.sha256; ++i)
        rollout.sha256[i] = static_cast<unsigned char>(0x10 + i);
    return rollout;
}

}  // namespace

TEST(RecordWriter, WritesTheRolloutAfterTheSequenceAndReadsItBack)
{
    ReleaseFields fields = Fields();
    fields.sequence = 8;
    fields.rollout = Fallback(10);
    fields.signature = "MAYCAQECAQI=";
    const std::string record = WriteRecordText(fields);
    // The rollout line follows the sequence, then the fallback's version, URL, size and hash, with
    // the signature still last.
    EXPECT_EQ(record.substr(record.find("remoteLatestLauncherSequence")),
              "remoteLatestLauncherSequence=8\n"
              "remoteLatestLauncherRollout=10\n"
              "remoteFallbackLauncherVersion=1.0.3\n"
              "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n"
              "remoteFallbackLauncherSize=299999\n"
              "remoteFallbackLauncherSha256=101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f\n"
              "remoteLatestLauncherSignature=MAYCAQECAQI=\n");
    VersionInfo info;
    EXPECT_TRUE(RecordReadsBack(record, fields, info));
    EXPECT_EQ(info.rollout.percent, 10u);
    // A rollout the record does not carry as meant is caught.
    ReleaseFields other = fields;
    // Each change to the fields meant, against the same text, must fail read-back: percent, one
    // bit of the fallback hash, and no rollout at all.
    other.rollout.percent = 11;
    EXPECT_FALSE(RecordReadsBack(record, other, info));
    other = fields;
    other.rollout.sha256[0] ^= 1;
    EXPECT_FALSE(RecordReadsBack(record, other, info));
    other = fields;
    other.rollout = RolloutFields();
    EXPECT_FALSE(RecordReadsBack(record, other, info));
    // A fallback path holding the fallback's size key comes first and shadows it.
    ReleaseFields shadowed = Fields();
    shadowed.rollout = Fallback(10);
    // The fallback URL line comes before the fallback size line and holds its key, so the first
    // match reads 5.
    shadowed.rollout.url = "/remoteFallbackLauncherSize=5";
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(shadowed), shadowed, info));
    // A whole rollout without a fallback is only the rollout's line.
    ReleaseFields whole = Fields();
    // A named rollout with percent left at its default writes 100 and no fallback keys.
    whole.rollout.named = true;
    EXPECT_EQ(WriteRecordText(whole), WriteRecordText(Fields()) + "remoteLatestLauncherRollout=100\n");
    EXPECT_TRUE(RecordReadsBack(WriteRecordText(whole), whole, info));
}

TEST(RecordWriter, FallbackMirrorsAfterThePackagesMirrors)
{
    ReleaseFields fields = Fields();
    fields.rollout = Fallback(10);
    fields.rollout.mirrors = {"https://b.example.com/1.0.3.exe", "/mirror/1.0.3/setup.exe"};
    fields.mirrors = {"https://a.example.com/1.0.4.exe"};
    fields.signature = "MAYCAQECAQI=";
    const std::string record = WriteRecordText(fields);
    // Fallback mirrors come after the package's own mirrors and before the signature, numbered
    // from 1 again.
    EXPECT_EQ(record.substr(record.find("remoteLatestLauncherMirror1")),
              "remoteLatestLauncherMirror1=https://a.example.com/1.0.4.exe\n"
              "remoteFallbackLauncherMirror1=https://b.example.com/1.0.3.exe\n"
              "remoteFallbackLauncherMirror2=/mirror/1.0.3/setup.exe\n"
              "remoteLatestLauncherSignature=MAYCAQECAQI=\n");
    VersionInfo info;
    EXPECT_TRUE(RecordReadsBack(record, fields, info));
    EXPECT_STREQ(info.rollout.fallback.mirrors[1], "/mirror/1.0.3/setup.exe");
    // A fallback mirror lost, or a fourth, is caught.
    ReleaseFields other = fields;
    other.rollout.mirrors.pop_back();
    EXPECT_FALSE(RecordReadsBack(record, other, info));
    // Four fallback mirrors fail read-back, as for the package's mirrors.
    other.rollout.mirrors = {"https://a/1", "https://a/2", "https://a/3", "https://a/4"};
    EXPECT_FALSE(RecordReadsBack(WriteRecordText(other), other, info));
}

TEST(RecordWriter, RefusesARolloutTheRecordCannotCarry)
{
    RolloutFields noFallback;
    noFallback.named = true;
    noFallback.percent = 50;
    // 100 needs no fallback and 101 is refused; below 100 a fallback is required, and its fields
    // go by the release's rules.
    const struct {
        const char* what;
        RolloutFields rollout;
        Reason reason;
    } cases[] = {
        {"10 with a fallback", Fallback(10), Reason::None},
        {"100 without a fallback", [] { RolloutFields r; r.named = true; return r; }(), Reason::None},
        {"101", Fallback(101), Reason::RolloutOptionMalformed},
        {"50 without a fallback", noFallback, Reason::FallbackIncomplete},
        {"fallback version of 20", [] { RolloutFields r = Fallback(10); r.version = std::string(20, '9'); return r; }(),
         Reason::VersionTooLong},
        {"fallback path without /", [] { RolloutFields r = Fallback(10); r.url = "launcher/a.exe"; return r; }(),
         Reason::PathNotRooted},
        {"fallback URL of another scheme",
         [] { RolloutFields r = Fallback(10); r.url = "ftp://cdn.example.com/a.exe"; return r; }(),
         Reason::UrlNotFetched},
        {"fallback mirror without /", [] { RolloutFields r = Fallback(10); r.mirrors = {"/a", "m/a.exe"}; return r; }(),
         Reason::PathNotRooted},
        {"fallback mirrors without a fallback", [] {
             // Mirrors named without a fallback release are still an incomplete fallback.
             RolloutFields r;
             r.named = true;
             r.mirrors = {"/a.exe"};
             return r;
         }(),
         Reason::FallbackIncomplete},
        {"fallback of the release's own version", [] { RolloutFields r = Fallback(10); r.version = "1.0.4"; return r; }(),
         Reason::FallbackSameVersion},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReasonName(CheckRolloutFields(c.rollout, "1.0.4").reason), std::string(ReasonName(c.reason)))
            << c.what;
}
