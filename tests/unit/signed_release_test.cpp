/*
 * Tests how a parsed version record becomes the release statement that is signed, how its shape,
 * expiry and release sequence are judged, the UTC time form these use, and how the kept sequence
 * is read back. A record is written as text, turned into a VersionInfo by ParseVersionRecord
 * through the Parse helper, then handed to ReleaseStatement or one of the Judge functions. Each
 * judge returns a Failure whose reason and two numbers a and b the tests check, and
 * DescribeFailure renders some of them as text. A signature value of the right form is built once
 * from fixed bytes; no test here checks it against a key.
 */
#include "record/signed_release.h"

#include "keys/base64.h"
#include "keys/der_signature.h"
#include "text/utc_time.h"
#include "record/version_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A hash of 64 hex digits in upper case, as a record may write it; the statement holds it in lower
// case.
const std::string kHash = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";

// Builds a signature value of the right form: kSignatureSize bytes counting up from 1, DER-encoded
// and then base64-encoded; the tests here judge only its form.
std::string SignatureValue()
{
    unsigned char rs[kSignatureSize];
    for (size_t i = 0; i < kSignatureSize; ++i)
        rs[i] = static_cast<unsigned char>(i + 1);
    unsigned char der[kMaxDerSignatureSize];
    // The DER length that EncodeDerSignature returns tells EncodeBase64 how many bytes of der to
    // encode.
    return EncodeBase64(der, EncodeDerSignature(rs, der));
}

// The size is written with leading zeros and the hash in upper case, so the statement test shows
// both in their one form (300000, lower case); the signature line itself is not part of the
// statement.
const std::string kSignedRecord = "latestVersion=1.0.4\n"
                                  "remoteLatestLauncherUrl=/launcher/1.0.4/setup.exe\n"
                                  "remoteLatestLauncherSize=00300000\n"
                                  "remoteLatestLauncherSha256=" + kHash + "\n"
                                  "remoteLatestLauncherSignature=" + SignatureValue() + "\n";

// ClearVersionInfo gives the parse a known start; a parse failure is reported, but the info is
// still returned so the calling test goes on.
VersionInfo Parse(const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    EXPECT_FALSE(ParseVersionRecord(record.data(), record.size(), info).failed()) << record;
    return info;
}

// Removes the first line holding key, through its '\n'. The match is case-sensitive, so
// "latestVersion" finds kSignedRecord's first line and not the remoteLatestLauncher keys; the key
// must be present, since its found position is handed to erase.
std::string Without(std::string record, const std::string& key)
{
    const size_t at = record.find(key);
    return record.erase(at, record.find('\n', at) + 1 - at);
}

// Parses a time for a test; a refused text is reported and the zeroed time comes back.
UtcTime Time(const char* text)
{
    UtcTime time = {};
    EXPECT_TRUE(ParseUtcTime(text, std::strlen(text), time)) << text;
    return time;
}

}  // namespace

// The statement opens with a fixed first line, then the four signed keys in a set order, holding
// the parsed values rather than the written ones: size 00300000 becomes 300000 and the hash goes
// to lower case.
TEST(SignedRelease, StatementHoldsTheParsedValuesInTheirOneForm)
{
    EXPECT_EQ(ReleaseStatement(Parse(kSignedRecord)),
              "renewer-release-v1\n"
              "latestVersion=1.0.4\n"
              "remoteLatestLauncherUrl=/launcher/1.0.4/setup.exe\n"
              "remoteLatestLauncherSize=300000\n"
              "remoteLatestLauncherSha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n");
    // The expiry, when there is one, closes it as the record writes it.
    const std::string statement =
        ReleaseStatement(Parse("remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n" + kSignedRecord));
    // The expiry line, written first in the record, lands right after the hash: the statement's
    // order is its own, not the record's.
    EXPECT_EQ(statement.substr(statement.find("remoteLatestLauncherSha256")),
              "remoteLatestLauncherSha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"
              "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n");
    // The sequence, when there is one, comes last, after the expiry or after
    // the hash; a record without it keeps the statement signed before.
    const std::string both = ReleaseStatement(Parse("remoteLatestLauncherSequence=12\n"
                                                    "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n" +
                                                    kSignedRecord));
    EXPECT_EQ(both.substr(both.find("remoteLatestLauncherExpires")),
              "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n"
              "remoteLatestLauncherSequence=12\n");
    const std::string sequenceOnly = ReleaseStatement(Parse(kSignedRecord + "remoteLatestLauncherSequence=12\n"));
    // Only one line is appended: everything before it is the statement of the same record without
    // a sequence.
    EXPECT_EQ(sequenceOnly, ReleaseStatement(Parse(kSignedRecord)) + "remoteLatestLauncherSequence=12\n");
}

// After the sequence come product, rollout and the fallback's version and URL, then the latest's
// mirrors by number and last the fallback's; numbers may skip (Mirror1, Mirror3) and a mirror URL
// keeps its query.
TEST(SignedRelease, MirrorLinesComeAfterEveryOtherInKeyOrder)
{
    const std::string record = "remoteFallbackLauncherMirror2=https://b.example.com/1.0.3.exe\n"
                               "remoteLatestLauncherMirror3=https://c.example.com/setup.exe\n"
                               "remoteFallbackLauncherMirror1=/mirror/1.0.3/setup.exe\n"
                               "remoteLatestLauncherMirror1=https://a.example.com/setup.exe?t=1\n"
                               "remoteLatestLauncherProduct=kestrova\n"
                               "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n"
                               "remoteLatestLauncherRollout=30\n"
                               "remoteFallbackLauncherVersion=1.0.3\n"
                               "remoteLatestLauncherSequence=12\n" +
                               kSignedRecord;
    const std::string statement = ReleaseStatement(Parse(record));
    EXPECT_EQ(statement.substr(statement.find("remoteLatestLauncherSequence")),
              "remoteLatestLauncherSequence=12\n"
              "remoteLatestLauncherProduct=kestrova\n"
              "remoteLatestLauncherRollout=30\n"
              "remoteFallbackLauncherVersion=1.0.3\n"
              "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n"
              "remoteLatestLauncherMirror1=https://a.example.com/setup.exe?t=1\n"
              "remoteLatestLauncherMirror3=https://c.example.com/setup.exe\n"
              "remoteFallbackLauncherMirror1=/mirror/1.0.3/setup.exe\n"
              "remoteFallbackLauncherMirror2=https://b.example.com/1.0.3.exe\n");
    // A mirror added to a signed record changes what was signed, the
    // fallback's as the latest's.
    EXPECT_NE(ReleaseStatement(Parse(kSignedRecord + "remoteLatestLauncherMirror2=https://evil/setup.exe\n")),
              ReleaseStatement(Parse(kSignedRecord)));
    // This record holds a rollout key, so its fallback keys are signed; a fallback mirror appended
    // to it must change the statement.
    EXPECT_NE(ReleaseStatement(Parse(record + "remoteFallbackLauncherMirror3=https://evil/setup.exe\n")), statement);
}

// For a missing signed key, a gives its place in order: 1 version, 2 path, 3 size, 4 hash. A
// malformed line placed before a good line of the same key still fails, and a line after a NUL is
// still judged.
TEST(SignedRelease, ShapeNamesWhatASignedRecordLacks)
{
    const std::string withExpiry = kSignedRecord + "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n";
    const struct {
        const char* what;
        std::string record;
        Reason reason;
        // Expected failure.a: the missing signed key's number, 0 for every other reason.
        uint64_t key;
    } cases[] = {
        {"complete", kSignedRecord, Reason::None, 0},
        {"complete with an expiry", withExpiry, Reason::None, 0},
        {"no version", Without(kSignedRecord, "latestVersion"), Reason::SignedKeyMissing, 1},
        {"no path", Without(kSignedRecord, "remoteLatestLauncherUrl"), Reason::SignedKeyMissing, 2},
        {"no size", Without(kSignedRecord, "remoteLatestLauncherSize"), Reason::SignedKeyMissing, 3},
        {"no hash", Without(kSignedRecord, "remoteLatestLauncherSha256"), Reason::SignedKeyMissing, 4},
        {"size not a number", "remoteLatestLauncherSize=3e5\n" + kSignedRecord, Reason::PackageKeyMalformed, 0},
        {"unsigned", Without(kSignedRecord, "remoteLatestLauncherSignature"), Reason::SignatureMissing, 0},
        {"signature without a value", "remoteLatestLauncherSignature=\n" + kSignedRecord,
         Reason::SignatureMalformed, 0},
        {"signature not base64", "remoteLatestLauncherSignature=MEUC!\n" + kSignedRecord,
         Reason::SignatureMalformed, 0},
        {"expiry in another form", "remoteLatestLauncherExpires=2027-01-31T23:59:59+00:00\n" + kSignedRecord,
         Reason::ExpiryMalformed, 0},
        {"expiry after a NUL", kSignedRecord + std::string("\0", 1) + "remoteLatestLauncherExpires=soon\n",
         Reason::ExpiryMalformed, 0},
        {"complete with a sequence", kSignedRecord + "remoteLatestLauncherSequence=3\n", Reason::None, 0},
        {"sequence with a leading zero", kSignedRecord + "remoteLatestLauncherSequence=03\n",
         Reason::SequenceMalformed, 0},
        {"sequence without a value", kSignedRecord + "remoteLatestLauncherSequence=\n", Reason::SequenceMalformed, 0},
    };
    for (const auto& c : cases) {
        const Failure failure = JudgeSignedRecordShape(Parse(c.record));
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        EXPECT_EQ(failure.a, c.key) << c.what;
    }
}

// The clock must read strictly before the expiry: at the same second the record has expired. a is
// the expiry and b the clock, each packed as YYYYMMDDhhmmss, here both 20270131235959.
TEST(SignedRelease, ExpiryMustBeLaterThanTheClock)
{
    const VersionInfo info = Parse(kSignedRecord + "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n");
    EXPECT_FALSE(JudgeExpiry(info, Time("2027-01-31T23:59:58Z")).failed());
    EXPECT_FALSE(JudgeExpiry(info, Time("2026-12-31T23:59:59Z")).failed());
    const Failure atIt = JudgeExpiry(info, Time("2027-01-31T23:59:59Z"));
    EXPECT_EQ(atIt.reason, Reason::RecordExpired);
    EXPECT_EQ(atIt.a, 20270131235959u);
    EXPECT_EQ(atIt.b, 20270131235959u);
    EXPECT_EQ(JudgeExpiry(info, Time("2027-02-01T00:00:00Z")).reason, Reason::RecordExpired);
    // DescribeFailure writes both packed numbers back in the record's time form.
    EXPECT_EQ(DescribeFailure(JudgeExpiry(info, Time("2028-02-29T12:00:00Z"))),
              "record-expired: the record expired at 2027-01-31T23:59:59Z; the clock reads 2028-02-29T12:00:00Z UTC");
    // Without an expiry, no clock is too late.
    EXPECT_FALSE(JudgeExpiry(Parse(kSignedRecord), Time("9999-12-31T23:59:59Z")).failed());
}

// Only YYYY-MM-DDThh:mm:ssZ with a real date and time is accepted, from year 0000 to 9999; as the
// cases show, 2000 and 2028 have a 29 February, 2027 and 2100 do not.
TEST(UtcTimeFormat, OnlyRealTimesInTheOneForm)
{
    const char* const accepted[] = {"2027-01-31T23:59:59Z", "2028-02-29T00:00:00Z", "2000-02-29T12:30:00Z",
                                    "0000-01-01T00:00:00Z", "9999-12-31T23:59:59Z"};
    for (const char* text : accepted)
        Time(text);
    const UtcTime t = Time("2027-04-05T06:07:08Z");
    // PackUtcTime lays the fields out as decimal digits: 2027-04-05T06:07:08 becomes
    // 20270405060708, so a later time packs to a larger number.
    EXPECT_EQ(PackUtcTime(t), 20270405060708u);

    const char* const refused[] = {
        "2027-02-29T00:00:00Z",   // not a leap year
        "2100-02-29T00:00:00Z",   // nor is a century
        "2027-04-31T00:00:00Z",   "2027-13-01T00:00:00Z", "2027-00-01T00:00:00Z", "2027-01-00T00:00:00Z",
        "2027-01-01T24:00:00Z",   "2027-01-01T00:60:00Z", "2027-01-01T00:00:60Z",
        "2027-01-01t00:00:00Z",   "2027-01-01T00:00:00z", "2027-01-01 00:00:00Z", "2027-01-01T00:00:00",
        "2027-01-01T00:00:00+00:00", "2027-01-01T00:00:00.5Z", "27-01-01T00:00:00Z", "2027-1-01T00:00:00Z",
        "2027-01-01T00:00:0Z",    "+027-01-01T00:00:00Z", "2027-01-01T00:00:00ZZ", " 2027-01-01T00:00:00Z",
        "2027/01/01T00:00:00Z",   "",
    };
    for (const char* text : refused) {
        // Every field starts at 1 so a refused text can be seen to leave the time as it was; only
        // the year is checked.
        UtcTime time = {1, 1, 1, 1, 1, 1};
        EXPECT_FALSE(ParseUtcTime(text, std::strlen(text), time)) << text;
        EXPECT_EQ(time.year, 1u) << text;  // untouched
    }
    // IsLater is strict: equal times are not later, and one second across a year's end still
    // counts.
    EXPECT_TRUE(IsLater(Time("2027-01-01T00:00:01Z"), Time("2027-01-01T00:00:00Z")));
    EXPECT_FALSE(IsLater(Time("2027-01-01T00:00:00Z"), Time("2027-01-01T00:00:00Z")));
    EXPECT_TRUE(IsLater(Time("2028-01-01T00:00:00Z"), Time("2027-12-31T23:59:59Z")));
}

// JudgeReleaseSequence compares a record's sequence with the highest kept: lower is refused as
// rolled back (a offered, b kept), equal is accepted, and higher, or a first one on a new install,
// is accepted and to be kept. Once one is kept, a record without a sequence is refused, with a the
// kept number.
TEST(SignedRelease, SequenceNeverGoesBack)
{
    const KeptSequence none = {false, 0};
    const KeptSequence five = {true, 5};
    const struct {
        const char* what;
        KeptSequence kept;
        std::string sequenceLine;
        SequenceVerdict verdict;
        Reason reason;
        uint64_t a, b;
    } cases[] = {
        {"new install, no sequence", none, "", SequenceVerdict::Accept, Reason::None, 0, 0},
        {"new install, first sequence kept", none, "remoteLatestLauncherSequence=3\n", SequenceVerdict::AcceptAndKeep,
         Reason::None, 0, 0},
        {"lower", five, "remoteLatestLauncherSequence=4\n", SequenceVerdict::Refuse, Reason::RecordRolledBack, 4, 5},
        {"lowest", five, "remoteLatestLauncherSequence=1\n", SequenceVerdict::Refuse, Reason::RecordRolledBack, 1, 5},
        {"equal", five, "remoteLatestLauncherSequence=5\n", SequenceVerdict::Accept, Reason::None, 0, 0},
        {"higher", five, "remoteLatestLauncherSequence=6\n", SequenceVerdict::AcceptAndKeep, Reason::None, 0, 0},
        {"missing once kept", five, "", SequenceVerdict::Refuse, Reason::RecordSequenceMissing, 5, 0},
        {"malformed, nothing kept", none, "remoteLatestLauncherSequence=0\n", SequenceVerdict::Refuse,
         Reason::SequenceMalformed, 0, 0},
        {"malformed, one kept", five, "remoteLatestLauncherSequence=9223372036854775808\n", SequenceVerdict::Refuse,
         Reason::SequenceMalformed, 0, 0},
    };
    for (const auto& c : cases) {
        // The sequence is judged from the parsed record's signature part; 0, a leading zero and
        // 9223372036854775808, one past the largest signed 64-bit value, are all malformed.
        const SequenceDecision decision = JudgeReleaseSequence(c.kept, Parse(kSignedRecord + c.sequenceLine).signature);
        EXPECT_EQ(decision.verdict, c.verdict) << c.what;
        EXPECT_EQ(decision.failure.reason, c.reason) << c.what;
        EXPECT_EQ(decision.failure.a, c.a) << c.what;
        EXPECT_EQ(decision.failure.b, c.b) << c.what;
    }
    EXPECT_EQ(DescribeFailure(Fail(Reason::RecordRolledBack, 4, 5)),
              "record-rolled-back: the record's sequence 4 is below 5, the highest this game has accepted: an older "
              "release replayed");
}

namespace {

// The fallback hash in lower case, the one form the statement holds.
const std::string kFallbackHash = "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf";

}  // namespace

// After product and rollout the fallback lines follow as version, URL, size, hash, whatever order
// the record wrote them in; the size loses its leading zero and the hash its upper case.
TEST(SignedRelease, RolloutLinesFollowTheProductInTheirOrder)
{
    // Written in another order, with the fallback's size padded and its hash
    // in upper case: the statement holds the parsed values in their one form.
    const std::string rollout = "remoteFallbackLauncherSha256=A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\n"
                                "remoteFallbackLauncherSize=0299999\n"
                                "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n"
                                "remoteFallbackLauncherVersion=1.0.3\n"
                                "remoteLatestLauncherRollout=10\n";
    const std::string statement = ReleaseStatement(
        Parse(rollout + kSignedRecord + "remoteLatestLauncherSequence=12\nremoteLatestLauncherProduct=kestrova\n"));
    EXPECT_EQ(statement.substr(statement.find("remoteLatestLauncherSequence")),
              "remoteLatestLauncherSequence=12\n"
              "remoteLatestLauncherProduct=kestrova\n"
              "remoteLatestLauncherRollout=10\n"
              "remoteFallbackLauncherVersion=1.0.3\n"
              "remoteFallbackLauncherUrl=/launcher/1.0.3/setup.exe\n"
              "remoteFallbackLauncherSize=299999\n"
              "remoteFallbackLauncherSha256=" + kFallbackHash + "\n");
    // Each line only when its key is there: a whole rollout without a fallback.
    EXPECT_EQ(ReleaseStatement(Parse(kSignedRecord + "remoteLatestLauncherRollout=100\n")),
              ReleaseStatement(Parse(kSignedRecord)) + "remoteLatestLauncherRollout=100\n");
    // Fallback keys without the rollout key mean nothing, and sign nothing.
    EXPECT_EQ(ReleaseStatement(Parse(kSignedRecord + "remoteFallbackLauncherVersion=1.0.3\n")),
              ReleaseStatement(Parse(kSignedRecord)));
}

// A rollout below 100, 0 included, needs the fallback's size and hash; a names the missing key as
// a RolloutKey and b the fault, Missing. At 100 neither is needed.
TEST(SignedRelease, ASignedRolloutBelow100NamesTheFallbacksSizeAndHash)
{
    const std::string fallback = "remoteFallbackLauncherVersion=1.0.3\nremoteFallbackLauncherUrl=/a.exe\n";
    const std::string size = "remoteFallbackLauncherSize=299999\n";
    const std::string hash = "remoteFallbackLauncherSha256=" + kFallbackHash + "\n";
    const struct {
        const char* what;
        std::string rollout;
        Reason reason;
        RolloutKey key;
    } cases[] = {
        {"10, whole fallback", "remoteLatestLauncherRollout=10\n" + fallback + size + hash, Reason::None,
         RolloutKey{}},
        {"10, no size", "remoteLatestLauncherRollout=10\n" + fallback + hash, Reason::RolloutMalformed,
         RolloutKey::FallbackSize},
        {"0, no hash", "remoteLatestLauncherRollout=0\n" + fallback + size, Reason::RolloutMalformed,
         RolloutKey::FallbackSha256},
        // Nobody gets the fallback at 100: nothing to vouch for.
        {"100, no size or hash", "remoteLatestLauncherRollout=100\n" + fallback, Reason::None, RolloutKey{}},
    };
    for (const auto& c : cases) {
        const Failure failure = JudgeSignedRecordShape(Parse(kSignedRecord + c.rollout));
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        EXPECT_EQ(failure.a, static_cast<uint64_t>(c.key)) << c.what;
        if (failure.failed()) {
            EXPECT_EQ(failure.b, static_cast<uint64_t>(RolloutFault::Missing)) << c.what;
        }
    }
    EXPECT_EQ(DescribeFailure(Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackSize),
                                   static_cast<uint64_t>(RolloutFault::Missing))),
              "rollout-malformed: remoteFallbackLauncherSize is missing, which this rollout below 100 needs");
}

// JudgeKeptSequence turns the outcome of reading the kept-sequence file into a KeptSequence. Only
// errors 2 and 3 leave it absent with no failure; the other read errors here refuse with
// KeptSequenceUnreadable and a the error; a file read but too large, empty, with a line end or a
// leading zero leaves it absent and gives KeptSequenceUnusable.
TEST(SignedRelease, OnlyAMissingKeptSequenceIsANewInstall)
{
    // What reading releaseSequence.txt gave, by Win32 error: a kept number
    // that cannot be read must refuse the record, never count as none.
    const struct {
        const char* what;
        // The read's outcome: kSuccess with its text, or a failure whose a is the Win32 error.
        Failure read;
        std::string text;
        Reason reason;
        bool present;
        uint64_t sequence;
    } cases[] = {
        {"read", kSuccess, "42", Reason::None, true, 42},
        {"not found", Fail(Reason::FileUnreadable, 2), "", Reason::None, false, 0},
        {"Bin not found", Fail(Reason::FileUnreadable, 3), "", Reason::None, false, 0},
        {"held past the bound", Fail(Reason::FileUnreadable, 32), "", Reason::KeptSequenceUnreadable, false, 0},
        {"locked range", Fail(Reason::FileUnreadable, 33), "", Reason::KeptSequenceUnreadable, false, 0},
        {"access denied", Fail(Reason::FileUnreadable, 5), "", Reason::KeptSequenceUnreadable, false, 0},
        {"shrank while read", Fail(Reason::FileUnreadable, 38), "", Reason::KeptSequenceUnreadable, false, 0},
        {"device not ready", Fail(Reason::FileUnreadable, 21), "", Reason::KeptSequenceUnreadable, false, 0},
        {"disk error", Fail(Reason::FileUnreadable, 1117), "", Reason::KeptSequenceUnreadable, false, 0},
        // It read, but holds no sequence: absent, and said so.
        {"too large", Fail(Reason::FileTooLarge, 70000, 65536), "", Reason::KeptSequenceUnusable, false, 0},
        {"empty", kSuccess, "", Reason::KeptSequenceUnusable, false, 0},
        {"line end", kSuccess, "7\r\n", Reason::KeptSequenceUnusable, false, 0},
        {"leading zero", kSuccess, "07", Reason::KeptSequenceUnusable, false, 0},
    };
    for (const auto& c : cases) {
        // Starts present with 99, so each case shows the judgment rewrites both fields, on failure
        // too.
        KeptSequence kept = {true, 99};
        const Failure failure = JudgeKeptSequence(c.read, c.text, kept);
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        // a is checked against the read's error only where the file was unreadable.
        if (c.reason == Reason::KeptSequenceUnreadable) {
            EXPECT_EQ(failure.a, c.read.a) << c.what;
        }
        EXPECT_EQ(kept.present, c.present) << c.what;
        EXPECT_EQ(kept.sequence, c.sequence) << c.what;
    }
}
