#include "record/version_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;

namespace {

VersionInfo Parse(const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    EXPECT_FALSE(ParseVersionRecord(record.data(), record.size(), info).failed()) << record;
    return info;
}

Failure ParseFailure(const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    return ParseVersionRecord(record.data(), record.size(), info);
}

}  // namespace

TEST(VersionRecord, FindsBothKeysByTheirRule)
{
    const struct {
        std::string record;
        const char* latest;
        const char* url;
    } cases[] = {
        {"latestVersion=1.0.4\nremoteLatestLauncherUrl=/launcher/setup.exe\n", "1.0.4", "/launcher/setup.exe"},
        {"remoteLatestLauncherUrl=/a.exe\r\nlatestVersion=1.0.4\r\n", "1.0.4", "/a.exe"},
        {"latestVersion = 1.0.4\n", "", ""},                            // blank before "="
        {"latestVersionOld=1.0.2\nlatestVersion=1.0.4\n", "", ""},     // only the first occurrence
        {"latestVersion=\n  1.0.4 trailing\n", "1.0.4", ""},            // value on the next line
        {"latestVersion=", "", ""},                                     // text ends before a value
        {"latestVersion=\"1.0.4\"", "\"1.0.4\"", ""},                   // quotes are part of it
        {"[update]\nlatestVersion=2.0\tcomment\n", "2.0", ""},
        {"LatestVersion=1.0.4\n", "", ""},                              // case-sensitive
        {"no keys at all", "", ""},
        {"", "", ""},
        {"remoteLatestLauncherUrl=/latestVersion=9\n", "9", "/latestVersion=9"},  // a key inside a value
        {"latestVersion=1.0\0remoteLatestLauncherUrl=/a"s, "1.0", ""},  // text ends at NUL
    };
    for (const auto& c : cases) {
        const VersionInfo info = Parse(c.record);
        EXPECT_STREQ(info.latestVersion, c.latest) << c.record;
        EXPECT_STREQ(info.remoteLatestLauncherUrl, c.url) << c.record;
    }
}

TEST(VersionRecord, OnlyTheExaminedBytesCount)
{
    const std::string padding(kVersionRecordExamined - std::string("latestVersion=1.0.4").size(), '#');
    EXPECT_STREQ(Parse(padding + "latestVersion=1.0.4").latestVersion, "1.0.4");
    // One byte later the value is cut at the examined end...
    EXPECT_STREQ(Parse(padding + "#latestVersion=1.0.4").latestVersion, "1.0.");
    // ...and a key that begins past it is not found.
    EXPECT_STREQ(Parse(std::string(kVersionRecordExamined, '#') + "latestVersion=1.0.4").latestVersion, "");
}

TEST(VersionRecord, PackageMirrorsAnywhereInTheRecord)
{
    // Three mirrors of the longest kind below notes: past the examined
    // bytes, and every one still found.
    const std::string longest = "https://m.example.com/" + std::string(199 - 22, 'p');
    std::string record = "latestVersion=1.0.4\nremoteLatestLauncherUrl=/launcher/setup.exe\n" +
                         std::string(kVersionRecordExamined, '#') + "\n";
    for (int n = 1; n <= 3; ++n)
        record += "remoteLatestLauncherMirror" + std::to_string(n) + "=" + longest + "\n";
    const VersionInfo info = Parse(record);
    for (const char* mirror : info.mirrors)
        EXPECT_EQ(std::string(mirror), longest);
    EXPECT_STREQ(info.remoteLatestLauncherUrl, "/launcher/setup.exe");

    // In key order whatever the record's order; a missing one stays empty.
    const VersionInfo gap = Parse("remoteLatestLauncherMirror3=https://c/p\nremoteLatestLauncherMirror1=https://a/p\n");
    EXPECT_STREQ(gap.mirrors[0], "https://a/p");
    EXPECT_STREQ(gap.mirrors[1], "");
    EXPECT_STREQ(gap.mirrors[2], "https://c/p");

    // Too long for its field, as the URL: the record is unusable.
    EXPECT_EQ(ParseFailure("latestVersion=1.0.4\nremoteLatestLauncherMirror2=" + longest + "p\n").reason,
              Reason::RecordValueTooLong);
}

TEST(VersionRecord, ValueTooLongForItsFieldMakesTheRecordUnusable)
{
    EXPECT_STREQ(Parse("latestVersion=" + std::string(19, '9')).latestVersion, std::string(19, '9').c_str());
    const std::string url199 = "/" + std::string(198, 'u');
    EXPECT_STREQ(Parse("remoteLatestLauncherUrl=" + url199).remoteLatestLauncherUrl, url199.c_str());

    const struct {
        std::string record;
        uint64_t length, most;
    } cases[] = {
        {"latestVersion=1.0.7-beta.2026-12-12\n", 21, 19},
        {"latestVersion=" + std::string(20, '9'), 20, 19},
        {"remoteLatestLauncherUrl=" + url199 + "u", 200, 199},
        {"latestVersion=1.0.4\nremoteLatestLauncherUrl=" + url199 + "uu\n", 201, 199},
    };
    for (const auto& c : cases) {
        const Failure failure = ParseFailure(c.record);
        EXPECT_EQ(failure.reason, Reason::RecordValueTooLong) << c.record;
        EXPECT_EQ(failure.a, c.length) << c.record;
        EXPECT_EQ(failure.b, c.most) << c.record;
    }
    // A value cut by the end of the examined bytes is not too long: it is
    // what the examined text holds.
    EXPECT_STREQ(Parse(std::string(kVersionRecordExamined - 24, '#') + "latestVersion=" + std::string(30, '9'))
                     .latestVersion,
                 std::string(10, '9').c_str());
}

TEST(VersionRecord, VersionWithAControlByteMakesTheRecordUnusable)
{
    const struct {
        std::string record;
        uint64_t byte, offset;
    } cases[] = {
        {"latestVersion=1.0.4\x1a\nremoteLatestLauncherUrl=/a.exe\n", 0x1a, 5},  // ends a text-mode read
        {"latestVersion=\x1a" "1.0.4\n", 0x1a, 0},
        {"latestVersion=1.0\x01" "4\n", 0x01, 3},
        {"latestVersion=1.0.\x1b[31m4\n", 0x1b, 4},
        {"latestVersion=1.0.4\x7f\n", 0x7f, 5},
        {"latestVersion=1.0.4\x1f", 0x1f, 5},
    };
    for (const auto& c : cases) {
        const Failure failure = ParseFailure(c.record);
        EXPECT_EQ(failure.reason, Reason::VersionControlByte) << c.record;
        EXPECT_EQ(failure.a, c.byte) << c.record;
        EXPECT_EQ(failure.b, c.offset) << c.record;
    }
    // White space ends the value and bytes from 0x80 up are text of the
    // record's code page: none of them is refused.
    EXPECT_STREQ(Parse("latestVersion=1.0.4\t\x1a\n").latestVersion, "1.0.4");
    EXPECT_STREQ(Parse("latestVersion=1.0.4\r\n").latestVersion, "1.0.4");
    EXPECT_STREQ(Parse("latestVersion=~1.0\xb0\xe6\x80\xff").latestVersion, "~1.0\xb0\xe6\x80\xff");
}

namespace {

const char kHash[] = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// Notes that push what follows past the bytes where latestVersion is looked for.
const std::string kPastExamined(kVersionRecordExamined + 76, '#');

}  // namespace

TEST(VersionRecord, PackageKeysAreOptional)
{
    const PackageCheck check = Parse("latestVersion=1.0.4\nremoteLatestLauncherUrl=/a.exe\n").package;
    EXPECT_FALSE(check.sizeNamed);
    EXPECT_FALSE(check.sha256Named);
    EXPECT_FALSE(check.malformed);
}

TEST(VersionRecord, PackageKeysFailClosed)
{
    const struct {
        std::string record;
        bool sizeNamed;
        uint64_t size;
        bool hashNamed;
        bool malformed;
    } cases[] = {
        {"remoteLatestLauncherSize=300000\n", true, 300000, false, false},
        {"remoteLatestLauncherSize=0\n", true, 0, false, false},
        {"remoteLatestLauncherSize=18446744073709551615\n", true, 18446744073709551615ull, false, false},
        {"remoteLatestLauncherSha256=" + std::string(kHash) + "\n", false, 0, true, false},
        {"remoteLatestLauncherSha256=9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08\n",
         false, 0, true, false},
        // Named but unusable: the record then vouches for nothing.
        {"remoteLatestLauncherSize=18446744073709551616\n", true, 0, false, true},
        {"remoteLatestLauncherSize=12k\n", true, 0, false, true},
        {"remoteLatestLauncherSize=-5\n", true, 0, false, true},
        {"remoteLatestLauncherSize=0x50\n", true, 0, false, true},
        {"remoteLatestLauncherSize = 5\n", true, 0, false, true},
        {"remoteLatestLauncherSize=", true, 0, false, true},
        {"remoteLatestLauncherSha256=" + std::string(kHash).substr(1) + "\n", false, 0, true, true},
        {"remoteLatestLauncherSha256=" + std::string(kHash) + "0\n", false, 0, true, true},
        {"remoteLatestLauncherSha256=" + std::string(kHash).substr(1) + "g\n", false, 0, true, true},
        {"remoteLatestLauncherSha256Old=x\n", false, 0, true, true},
        // The package keys count in the whole record, past the examined bytes and NULs.
        {kPastExamined + "remoteLatestLauncherSize=300000\n", true, 300000, false, false},
        {"notes\0"s + kPastExamined + "remoteLatestLauncherSize=7x\n", true, 0, false, true},
    };
    for (const auto& c : cases) {
        const PackageCheck check = Parse(c.record).package;
        EXPECT_EQ(check.sizeNamed, c.sizeNamed) << c.record;
        EXPECT_EQ(check.sha256Named, c.hashNamed) << c.record;
        EXPECT_EQ(check.malformed, c.malformed) << c.record;
        if (c.sizeNamed && !c.malformed) {
            EXPECT_EQ(check.size, c.size) << c.record;
        }
    }
}

TEST(VersionRecord, Sha256DigestBytes)
{
    const PackageCheck lower = Parse("remoteLatestLauncherSha256=" + std::string(kHash)).package;
    const PackageCheck upper =
        Parse("remoteLatestLauncherSha256=9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08").package;
    EXPECT_EQ(lower.sha256[0], 0x9f);
    EXPECT_EQ(lower.sha256[1], 0x86);
    EXPECT_EQ(lower.sha256[31], 0x08);
    EXPECT_EQ(0, memcmp(lower.sha256, upper.sha256, 32));
}

TEST(VersionRecord, SignatureKeysCountInTheWholeRecordAndFailClosed)
{
    // r = 1, s = 2: 30 06 02 01 01 02 01 02
    const std::string signature = "MAYCAQECAQI=";
    const VersionInfo far = Parse("notes\0"s + kPastExamined + "\nremoteLatestLauncherSignature=" + signature +
                                  "\nremoteLatestLauncherExpires=2027-01-31T23:59:59Z\n");
    EXPECT_TRUE(far.signature.signatureNamed);
    EXPECT_FALSE(far.signature.signatureMalformed);
    EXPECT_EQ(far.signature.rs[31], 1);
    EXPECT_EQ(far.signature.rs[63], 2);
    EXPECT_TRUE(far.signature.expiresNamed);
    EXPECT_FALSE(far.signature.expiresMalformed);
    EXPECT_STREQ(far.signature.expires, "2027-01-31T23:59:59Z");
    EXPECT_EQ(far.signature.expiresAt.day, 31u);

    const VersionInfo none = Parse("latestVersion=1.0.4\n");
    EXPECT_FALSE(none.signature.signatureNamed);
    EXPECT_FALSE(none.signature.expiresNamed);

    const std::string malformed[] = {
        "remoteLatestLauncherSignature = " + signature,   // blank before "="
        "remoteLatestLauncherSignatureOld=x\nremoteLatestLauncherSignature=" + signature,  // first occurrence
        "remoteLatestLauncherSignature=" + signature.substr(0, 11),
        "remoteLatestLauncherSignature=" + std::string(200, 'A'),
    };
    for (const std::string& record : malformed) {
        const VersionInfo info = Parse(record);
        EXPECT_TRUE(info.signature.signatureNamed) << record;
        EXPECT_TRUE(info.signature.signatureMalformed) << record;
    }
}

TEST(VersionRecord, SequenceIsOneTo2To63Minus1InItsOneForm)
{
    const struct {
        std::string text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"1", true, 1},
        {"42", true, 42},
        {"9223372036854775807", true, 9223372036854775807u},
        {"9223372036854775808", false, 0},  // 2^63
        {"18446744073709551616", false, 0},
        {"99999999999999999999999999", false, 0},
        {"0", false, 0},
        {"00", false, 0},
        {"01", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"seven", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(ParseReleaseSequence(c.text.data(), c.text.size(), value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;  // untouched on failure
        // In a record, a present key with such a value fails closed.
        const ReleaseSignature signature = Parse("remoteLatestLauncherSequence=" + c.text + "\n").signature;
        EXPECT_TRUE(signature.sequenceNamed) << c.text;
        EXPECT_EQ(signature.sequenceMalformed, !c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(signature.sequence, c.value) << c.text;
        }
    }
    // Found in the whole record, past NULs and the examined bytes.
    const ReleaseSignature far = Parse("notes\0"s + kPastExamined + "\nremoteLatestLauncherSequence=7\n").signature;
    EXPECT_TRUE(far.sequenceNamed);
    EXPECT_EQ(far.sequence, 7u);
    EXPECT_FALSE(Parse("latestVersion=1.0.4\n").signature.sequenceNamed);
}

namespace {

const std::string kRollout50 = "remoteLatestLauncherRollout=50\n"
                               "remoteFallbackLauncherVersion=1.0.3\n"
                               "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n";

}  // namespace

TEST(VersionRecord, RolloutKeysAreReadOnlyWithTheRolloutKey)
{
    const std::string fullFallback = "remoteFallbackLauncherVersion=1.0.3\n"
                                     "remoteFallbackLauncherUrl=https://cdn.example.com/1.0.3/setup.exe\n"
                                     "remoteFallbackLauncherSize=299999\n"
                                     "remoteFallbackLauncherSha256=" + std::string(kHash) + "\n";
    const struct {
        const char* what;
        std::string record;
        bool named;
        uint64_t percent;
        const char* version;
        const char* url;
        bool sizeNamed, hashNamed;
    } cases[] = {
        {"no rollout", "latestVersion=1.0.4\n", false, 0, "", "", false, false},
        // Without the rollout key, fallback keys mean nothing, even broken ones.
        {"fallback keys alone", "remoteFallbackLauncherVersion=1.0.3\nremoteFallbackLauncherSize=12k\n", false, 0, "",
         "", false, false},
        {"50 with version and URL", kRollout50, true, 50, "1.0.3", "/launcher/1.0.3/setup.exe", false, false},
        {"0 with the whole fallback", "remoteLatestLauncherRollout=0\n" + fullFallback, true, 0, "1.0.3",
         "https://cdn.example.com/1.0.3/setup.exe", true, true},
        {"100 needs no fallback", "remoteLatestLauncherRollout=100\n", true, 100, "", "", false, false},
        {"100 keeps its fallback", "remoteLatestLauncherRollout=100\n" + fullFallback, true, 100, "1.0.3",
         "https://cdn.example.com/1.0.3/setup.exe", true, true},
        // The rollout key counts anywhere, like the other keys that change the run.
        {"rollout past a NUL", kRollout50.substr(kRollout50.find('\n') + 1) + "notes\0"s + kPastExamined +
                                   "remoteLatestLauncherRollout=7\n",
         true, 7, "1.0.3", "/launcher/1.0.3/setup.exe", false, false},
    };
    for (const auto& c : cases) {
        const RolloutInfo rollout = Parse(c.record).rollout;
        EXPECT_EQ(rollout.named, c.named) << c.what;
        EXPECT_EQ(rollout.percent, c.percent) << c.what;
        EXPECT_STREQ(rollout.fallback.version, c.version) << c.what;
        EXPECT_STREQ(rollout.fallback.url, c.url) << c.what;
        EXPECT_EQ(rollout.fallback.package.sizeNamed, c.sizeNamed) << c.what;
        EXPECT_EQ(rollout.fallback.package.sha256Named, c.hashNamed) << c.what;
        EXPECT_FALSE(rollout.fallback.package.malformed) << c.what;
    }
    // The fallback's mirrors: in key order, anywhere in the record, apart
    // from the latest's; without the rollout key they mean nothing.
    const std::string mirrors = "remoteFallbackLauncherMirror3=https://c/1.0.3.exe\n" + kPastExamined +
                                "remoteLatestLauncherMirror1=https://a/1.0.4.exe\n"
                                "remoteFallbackLauncherMirror1=https://a/1.0.3.exe\n";
    const VersionInfo mirrored = Parse(kRollout50 + mirrors);
    EXPECT_STREQ(mirrored.rollout.fallback.mirrors[0], "https://a/1.0.3.exe");
    EXPECT_STREQ(mirrored.rollout.fallback.mirrors[1], "");
    EXPECT_STREQ(mirrored.rollout.fallback.mirrors[2], "https://c/1.0.3.exe");
    EXPECT_STREQ(mirrored.mirrors[0], "https://a/1.0.4.exe");
    EXPECT_STREQ(Parse("latestVersion=1.0.4\n" + mirrors).rollout.fallback.mirrors[0], "");

    const PackageCheck check = Parse("remoteLatestLauncherRollout=0\n" + fullFallback).rollout.fallback.package;
    EXPECT_EQ(check.size, 299999u);
    EXPECT_EQ(check.sha256[0], 0x9f);
    EXPECT_EQ(check.sha256[31], 0x08);
}

TEST(VersionRecord, RolloutKeyThatBreaksItsRuleMakesTheRecordUnusable)
{
    const std::string fallback = kRollout50.substr(kRollout50.find('\n') + 1);
    const auto with = [&fallback](const std::string& percent, const std::string& more) {
        return "remoteLatestLauncherRollout=" + percent + "\n" + fallback + more;
    };
    const std::string url199 = "/" + std::string(198, 'u');
    const struct {
        const char* what;
        std::string record;
        RolloutKey key;
        RolloutFault fault;
    } cases[] = {
        {"no value", with("", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"101", with("101", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"leading zero", with("050", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"00", with("00", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"sign", with("+50", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"negative", with("-1", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"per cent sign", with("50%", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"fraction", with("12.5", ""), RolloutKey::Rollout, RolloutFault::Malformed},
        {"blank before =", "remoteLatestLauncherRollout =50\n" + fallback, RolloutKey::Rollout,
         RolloutFault::Malformed},
        {"no fallback version", "remoteLatestLauncherRollout=50\nremoteFallbackLauncherUrl=/a.exe\n",
         RolloutKey::FallbackVersion, RolloutFault::Missing},
        {"no fallback URL", "remoteLatestLauncherRollout=0\nremoteFallbackLauncherVersion=1.0.3\n",
         RolloutKey::FallbackUrl, RolloutFault::Missing},
        {"fallback past the examined bytes", "remoteLatestLauncherRollout=50\n" + kPastExamined + fallback,
         RolloutKey::FallbackVersion, RolloutFault::Missing},
        {"fallback version of 20", with("50", "").replace(with("50", "").find("1.0.3"), 5, std::string(20, '9')),
         RolloutKey::FallbackVersion, RolloutFault::TooLong},
        {"fallback version with 0x1A", "remoteLatestLauncherRollout=50\nremoteFallbackLauncherVersion=1.0.3\x1a\n"
                                       "remoteFallbackLauncherUrl=/a.exe\n",
         RolloutKey::FallbackVersion, RolloutFault::ControlByte},
        {"fallback URL of 200", "remoteLatestLauncherRollout=50\nremoteFallbackLauncherVersion=1.0.3\n"
                                "remoteFallbackLauncherUrl=" + url199 + "u\n",
         RolloutKey::FallbackUrl, RolloutFault::TooLong},
        {"fallback URL of another scheme", "remoteLatestLauncherRollout=50\nremoteFallbackLauncherVersion=1.0.3\n"
                                           "remoteFallbackLauncherUrl=ftp://cdn.example.com/a.exe\n",
         RolloutKey::FallbackUrl, RolloutFault::UrlUnusable},
        {"fallback URL without //", "remoteLatestLauncherRollout=50\nremoteFallbackLauncherVersion=1.0.3\n"
                                    "remoteFallbackLauncherUrl=https:/cdn.example.com/a.exe\n",
         RolloutKey::FallbackUrl, RolloutFault::UrlUnusable},
        {"fallback size not a number", with("50", "remoteFallbackLauncherSize=12k\n"), RolloutKey::FallbackSize,
         RolloutFault::Malformed},
        {"fallback size without a value", with("50", "remoteFallbackLauncherSize=\n"), RolloutKey::FallbackSize,
         RolloutFault::Malformed},
        {"fallback hash of 63 digits",
         with("50", "remoteFallbackLauncherSha256=" + std::string(kHash).substr(1) + "\n"),
         RolloutKey::FallbackSha256, RolloutFault::Malformed},
        {"fallback mirror 2 of 200", with("50", "remoteFallbackLauncherMirror2=" + url199 + "u\n"),
         RolloutKey::FallbackMirror2, RolloutFault::TooLong},
        {"fallback mirror 3 of another scheme", with("50", "remoteFallbackLauncherMirror3=ftp://m.example.com/a.exe\n"),
         RolloutKey::FallbackMirror3, RolloutFault::UrlUnusable},
        // At 100 nobody gets the fallback, but a broken one is still a broken record.
        {"100 with a broken fallback size", with("100", "remoteFallbackLauncherSize=-3\n"), RolloutKey::FallbackSize,
         RolloutFault::Malformed},
    };
    for (const auto& c : cases) {
        const Failure failure = ParseFailure("latestVersion=1.0.4\nremoteLatestLauncherUrl=/b.exe\n" + c.record);
        EXPECT_EQ(failure.reason, Reason::RolloutMalformed) << c.what;
        EXPECT_EQ(failure.a, static_cast<uint64_t>(c.key)) << c.what;
        EXPECT_EQ(failure.b, static_cast<uint64_t>(c.fault)) << c.what;
    }
}

TEST(VersionRecord, ARecordWithEveryKeyAtItsLongestIsReadWhole)
{
    // Notes above a signed rollout record whose every value is as long as it
    // may be: its last keys begin well past the first 1024 bytes.
    const std::string version(19, '7');
    const std::string url = "https://cdn.example.com/" + std::string(199 - 24, 'p');
    const std::string record = "# release notes: " + std::string(700, 'n') + "\n" +
                               "latestVersion=" + version + "\n"
                               "remoteLatestLauncherUrl=" + url + "\n"
                               "remoteLatestLauncherSize=18446744073709551615\n"
                               "remoteLatestLauncherSha256=" + std::string(kHash) + "\n"
                               "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n"
                               "remoteLatestLauncherSequence=9223372036854775807\n"
                               "remoteLatestLauncherRollout=10\n"
                               "remoteFallbackLauncherVersion=" + std::string(19, '6') + "\n"
                               "remoteFallbackLauncherUrl=" + url.substr(0, 198) + "q\n"
                               "remoteFallbackLauncherSize=18446744073709551614\n"
                               "remoteFallbackLauncherSha256=" + std::string(kHash) + "\n"
                               "remoteLatestLauncherSignature=" + std::string(96, 'A') + "\n";
    ASSERT_GT(record.find("remoteFallbackLauncherUrl="), 1024u);
    const VersionInfo info = Parse(record);
    EXPECT_STREQ(info.latestVersion, version.c_str());
    EXPECT_STREQ(info.remoteLatestLauncherUrl, url.c_str());
    EXPECT_EQ(info.rollout.percent, 10u);
    EXPECT_STREQ(info.rollout.fallback.version, std::string(19, '6').c_str());
    EXPECT_STREQ(info.rollout.fallback.url, (url.substr(0, 198) + "q").c_str());
    EXPECT_EQ(info.rollout.fallback.package.size, 18446744073709551614u);
    EXPECT_TRUE(info.rollout.fallback.package.sha256Named);
}
