// A publisher's trust over time: the product a release is for, the sequence
// a new record gets, and what an expired record still allows.
#include "record/release_expiry.h"
#include "record/release_product.h"
#include "record/signed_release.h"
#include "record/version_record.h"
#include "text/utc_time.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A complete record with no product, sequence or expiry line. Tests append or prepend single key
// lines to it, so each case changes one key and keeps the rest fixed.
const std::string kRecord = "latestVersion=1.0.4\n"
                            "remoteLatestLauncherUrl=/launcher/1.0.4/setup.exe\n"
                            "remoteLatestLauncherSize=300000\n"
                            "remoteLatestLauncherSha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"
                            "remoteLatestLauncherSignature=MAYCAQECAQI=\n";

// The parse result is checked with EXPECT, not ASSERT. A record that fails still returns whatever
// was parsed into the cleared info, and a loop of cases goes on to the next one.
VersionInfo Parse(const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    EXPECT_FALSE(ParseVersionRecord(record.data(), record.size(), info).failed()) << record;
    return info;
}

// The time starts zeroed. If the text does not parse, the test fails without stopping and the
// zeroed time comes back.
UtcTime Time(const char* text)
{
    UtcTime time = {};
    EXPECT_TRUE(ParseUtcTime(text, std::strlen(text), time)) << text;
    return time;
}

}  // namespace

// Accepted ids run from 1 to 64 characters of letters in either case, digits, '.', '_' and '-'.
// Refused ids cover an empty id, 65 characters, a blank, a slash, non-ASCII bytes, ':' and '+',
// and an embedded NUL. The NUL case is built with an explicit length of 3 so that the std::string
// keeps it.
TEST(ReleaseProduct, IdRule)
{
    const std::string accepted[] = {"kestrova", "kestrova-beta", "K.2_x-9", "a", std::string(64, 'z')};
    for (const std::string& id : accepted)
        EXPECT_TRUE(IsProductId(id)) << id;
    const std::string refused[] = {"",    std::string(65, 'z'), "kestrova beta", "kestrova/beta", "k\xC3\xA9",
                                   "a:b", "a+b",                std::string("a\0b", 3)};
    for (const std::string& id : refused)
        EXPECT_FALSE(IsProductId(id)) << id;
}

TEST(ReleaseProduct, RecordKeyFailsClosed)
{
    // Each case gives whether the product key appears, whether its value breaks the id rule, and
    // the product expected when the value is good. Only a malformed value may make the shape check
    // fail, and then with ProductMalformed. A missing product line passes the shape check.
    const struct {
        const char* what;
        std::string line;
        bool named, malformed;
        std::string product;
    } cases[] = {
        {"none", "", false, false, ""},
        {"an id", "remoteLatestLauncherProduct=kestrova-beta\n", true, false, "kestrova-beta"},
        {"the longest", "remoteLatestLauncherProduct=" + std::string(64, 'p') + "\n", true, false,
         std::string(64, 'p')},
        {"one too long", "remoteLatestLauncherProduct=" + std::string(65, 'p') + "\n", true, true, ""},
        {"no value", "remoteLatestLauncherProduct=\n", true, true, ""},
        {"a character outside the rule", "remoteLatestLauncherProduct=kestrova/beta\n", true, true, ""},
        // Like the other signed keys, looked for past a NUL: a note cannot hide it.
        {"after a NUL", std::string("\0", 1) + "remoteLatestLauncherProduct=k\n", true, false, "k"},
    };
    // The case line goes after kRecord, so the product key is the last line. In the NUL case the
    // NUL byte sits between kRecord and the key.
    for (const auto& c : cases) {
        const VersionInfo info = Parse(kRecord + c.line);
        EXPECT_EQ(info.signature.productNamed, c.named) << c.what;
        EXPECT_EQ(info.signature.productMalformed, c.malformed) << c.what;
        // A malformed value's stored product is left unchecked. Only a well-formed one must come
        // back exactly.
        if (c.named && !c.malformed) {
            EXPECT_EQ(info.signature.product, c.product) << c.what;
        }
        EXPECT_EQ(JudgeSignedRecordShape(info).reason, c.malformed ? Reason::ProductMalformed : Reason::None)
            << c.what;
    }
}

// The product, sequence and expiry lines are written before kRecord in the input. The statement
// instead places them after the hash line, in the order expiry, sequence, product. Only the tail
// from the Sha256 line on is compared.
TEST(ReleaseProduct, StatementLineComesAfterTheSequence)
{
    const std::string all = ReleaseStatement(Parse("remoteLatestLauncherProduct=kestrova\n"
                                                   "remoteLatestLauncherSequence=12\n"
                                                   "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n" +
                                                   kRecord));
    EXPECT_EQ(all.substr(all.find("remoteLatestLauncherSha256")),
              "remoteLatestLauncherSha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"
              "remoteLatestLauncherExpires=2027-01-31T23:59:59Z\n"
              "remoteLatestLauncherSequence=12\n"
              "remoteLatestLauncherProduct=kestrova\n");
    // Each line only when its key is there; without a product, the statement
    // signed before products existed.
    EXPECT_EQ(ReleaseStatement(Parse(kRecord + "remoteLatestLauncherProduct=kestrova\n")),
              ReleaseStatement(Parse(kRecord)) + "remoteLatestLauncherProduct=kestrova\n");
}

TEST(ReleaseProduct, StampedProductMustBeTheRecords)
{
    // JudgeProduct compares exactly, with case and length both counting. An empty stamp accepts
    // any record, named or not. A stamp against a record with no product is RecordProductMissing
    // rather than a mismatch.
    const struct {
        const char* what;
        std::string stamped;
        std::string line;
        Reason reason;
    } cases[] = {
        {"no product stamped, none named", "", "", Reason::None},
        {"no product stamped, one named", "", "remoteLatestLauncherProduct=a\n", Reason::None},
        {"the same", "kestrova", "remoteLatestLauncherProduct=kestrova\n", Reason::None},
        {"another", "b", "remoteLatestLauncherProduct=a\n", Reason::RecordForAnotherProduct},
        {"another case", "kestrova", "remoteLatestLauncherProduct=Kestrova\n", Reason::RecordForAnotherProduct},
        {"a longer one", "kestrova", "remoteLatestLauncherProduct=kestrova-beta\n", Reason::RecordForAnotherProduct},
        {"none named", "kestrova", "", Reason::RecordProductMissing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeProduct(c.stamped, Parse(kRecord + c.line).signature).reason, c.reason) << c.what;
}

TEST(ReleaseSequence, NextIsAboveThePublishedAndTheClock)
{
    const uint64_t now = 1767225600;  // 2026-01-01T00:00:00Z
    // The next sequence is the larger of published + 1 and the clock, capped at
    // kMaxReleaseSequence. For example, published now + 500 against clock now gives now + 501,
    // while published 3 gives now. A published value already at the cap has no next and fails, so
    // next is compared only on success. A clock of UINT64_MAX is clamped to the cap, not refused.
    const struct {
        const char* what;
        uint64_t published;
        uint64_t clock;
        Reason reason;
        uint64_t next;
    } cases[] = {
        {"a fresh web root", 0, now, Reason::None, now},
        {"published numbered 1, 2, 3 before", 3, now, Reason::None, now},
        {"published this second", now, now, Reason::None, now + 1},
        {"twice in one second", now + 1, now, Reason::None, now + 2},
        {"a signing machine whose clock is behind", now + 500, now, Reason::None, now + 501},
        {"a clock before 1970 reads as 0", 41, 0, Reason::None, 42},
        {"one below the highest", kMaxReleaseSequence - 1, now, Reason::None, kMaxReleaseSequence},
        {"the highest", kMaxReleaseSequence, now, Reason::PublishedSequenceHighest, 0},
        {"a clock beyond the highest", 7, UINT64_MAX, Reason::None, kMaxReleaseSequence},
    };
    for (const auto& c : cases) {
        uint64_t next = 0;
        const Failure failure = NextReleaseSequence(c.published, c.clock, next);
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        if (!failure.failed()) {
            EXPECT_EQ(next, c.next) << c.what;
        }
    }
}

TEST(ReleaseExpiry, AnExpiredRecordStartsTheInstalledLauncherOnly)
{
    const Failure expired = Fail(Reason::RecordExpired, 20270131235959u, 20270201000000u);
    // DecideRecordUse looks only at the failure reason and whether a launcher is installed.
    // Success acts in both cases. RecordExpired starts the installed launcher, or refuses when
    // there is none. Every other reason listed refuses even with a launcher present.
    const struct {
        const char* what;
        Failure check;
        bool launcherPresent;
        RecordUse use;
    } cases[] = {
        {"passed", kSuccess, true, RecordUse::Act},
        {"passed, no launcher", kSuccess, false, RecordUse::Act},
        {"expired", expired, true, RecordUse::StartLauncherOnly},
        {"expired, no launcher", expired, false, RecordUse::Refuse},
        // Only a genuine record that is too old: nothing else starts the game.
        {"forged", Fail(Reason::SignatureInvalid, 1), true, RecordUse::Refuse},
        {"another game's", Fail(Reason::RecordForAnotherProduct), true, RecordUse::Refuse},
        {"expiry malformed", Fail(Reason::ExpiryMalformed), true, RecordUse::Refuse},
        {"rolled back", Fail(Reason::RecordRolledBack, 4, 5), true, RecordUse::Refuse},
        {"unreachable", Fail(Reason::ConnectFailed, 10061), true, RecordUse::Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideRecordUse(c.check, c.launcherPresent), c.use) << c.what;
}

TEST(ReleaseExpiry, DefaultIsThirtyDaysAheadAndTheWarningSevenBefore)
{
    // DefaultExpiry keeps the time of day and moves the date 30 days on. March 10 plus 30 days is
    // April 9, because March has 31 days. February 10 lands on March 11 in 2028, where February
    // has 29 days, and on March 12 in 2027, where it has 28. Near the end of year 9999 the result
    // stops at the last second the written form can hold.
    const struct {
        const char* now;
        const char* expiry;
    } cases[] = {
        {"2026-03-10T08:15:30Z", "2026-04-09T08:15:30Z"},
        {"2027-12-15T23:59:59Z", "2028-01-14T23:59:59Z"},  // into the next year
        {"2028-02-10T00:00:00Z", "2028-03-11T00:00:00Z"},  // over a leap day
        {"2027-02-10T00:00:00Z", "2027-03-12T00:00:00Z"},  // and without one
        {"9999-12-31T00:00:00Z", "9999-12-31T23:59:59Z"},  // the written form's end
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteUtcTime(DefaultExpiry(Time(c.now))), c.expiry) << c.now;

    // SecondsLeft counts from now up to the expiry. Exactly seven days before, it equals
    // kExpiryWarningSeconds, and one second before it is 1. At or after the expiry it is 0, not a
    // wrapped-around large number.
    const UtcTime expiry = Time("2027-01-31T23:59:59Z");
    EXPECT_EQ(SecondsLeft(expiry, Time("2027-01-24T23:59:59Z")), kExpiryWarningSeconds);
    EXPECT_EQ(SecondsLeft(expiry, Time("2027-01-31T23:59:58Z")), 1u);
    EXPECT_EQ(SecondsLeft(expiry, Time("2027-01-31T23:59:59Z")), 0u);
    EXPECT_EQ(SecondsLeft(expiry, Time("2027-03-01T00:00:00Z")), 0u);
}

TEST(ReleaseExpiry, EpochSecondsBackToATime)
{
    // Each time must survive the trip to epoch seconds and back unchanged. The set covers the
    // epoch itself and the 2000 leap day, since a century divisible by 400 is leap. It also covers
    // the second after the signed 32-bit limit and March 1 of 2100, a century year with no leap
    // day.
    const char* const times[] = {"1970-01-01T00:00:00Z", "1999-12-31T23:59:59Z", "2000-02-29T12:00:00Z",
                                 "2038-01-19T03:14:08Z", "2100-03-01T00:00:00Z", "9999-12-31T23:59:59Z"};
    for (const char* text : times)
        EXPECT_EQ(WriteUtcTime(UtcTimeFromEpochSeconds(EpochSeconds(Time(text)))), text);
    // The largest count saturates at the last written second of year 9999 instead of overflowing
    // the year.
    EXPECT_EQ(WriteUtcTime(UtcTimeFromEpochSeconds(UINT64_MAX)), "9999-12-31T23:59:59Z");
}
