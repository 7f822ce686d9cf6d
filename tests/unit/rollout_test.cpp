#include "record/rollout.h"

#include "record/version_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

VersionInfo Record(const std::string& text)
{
    VersionInfo info;
    ClearVersionInfo(info);
    EXPECT_FALSE(ParseVersionRecord(text.data(), text.size(), info).failed()) << text;
    return info;
}

VersionInfo RolloutRecord(const std::string& percent)
{
    return Record("latestVersion=1.0.5\nremoteLatestLauncherUrl=/launcher/1.0.5/setup.exe\n"
                  "remoteLatestLauncherRollout=" + percent + "\n"
                  "remoteFallbackLauncherVersion=1.0.4\nremoteFallbackLauncherUrl=/launcher/1.0.4/setup.exe\n"
                  "remoteFallbackLauncherSize=300000\n"
                  "remoteFallbackLauncherSha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n");
}

// A source that gives `bytes` in turn and fails once they run out.
RandomByte Bytes(std::vector<unsigned char> bytes, int& asked)
{
    asked = 0;
    return [bytes, &asked](unsigned char& byte) {
        if (static_cast<size_t>(asked) >= bytes.size())
            return false;
        byte = bytes[asked++];
        return true;
    };
}

}  // namespace

TEST(Rollout, TheDecisionFollowsTheInstalledVersionTheStageAndThePercentage)
{
    // Group 10 is inside a stage of 50, group 90 outside; an unknown group
    // (not kept) is outside every stage below 100.
    const PlayerGroup inside = {true, 10};
    const PlayerGroup outside = {true, 90};
    const PlayerGroup unknown = {false, 0};
    const struct {
        const char* installed;
        PlayerGroup player;
        const char* percent;
        bool fallback, current;
    } cases[] = {
        // Installed latest: current whatever the group; halting takes nobody back.
        {"1.0.5", inside, "0", false, true},
        {"1.0.5", outside, "0", false, true},
        {"1.0.5", inside, "50", false, true},
        {"1.0.5", outside, "50", false, true},
        {"1.0.5", inside, "100", false, true},
        {"1.0.5", outside, "100", false, true},
        // Installed fallback: current outside the stage, the latest inside it.
        {"1.0.4", inside, "0", true, true},
        {"1.0.4", outside, "0", true, true},
        {"1.0.4", inside, "50", false, false},
        {"1.0.4", outside, "50", true, true},
        {"1.0.4", inside, "100", false, false},
        {"1.0.4", outside, "100", false, false},
        // Another version: the stage's release.
        {"1.0.3", inside, "0", true, false},
        {"1.0.3", outside, "0", true, false},
        {"1.0.3", inside, "50", false, false},
        {"1.0.3", outside, "50", true, false},
        {"1.0.3", inside, "100", false, false},
        {"1.0.3", outside, "100", false, false},
        // Without a kept group a player is outside, except at 100.
        {"1.0.3", unknown, "99", true, false},
        {"1.0.4", unknown, "99", true, true},
        {"1.0.3", unknown, "100", false, false},
        // The edge of the stage: groups below the percentage are inside.
        {"1.0.3", {true, 49}, "50", false, false},
        {"1.0.3", {true, 50}, "50", true, false},
        {"1.0.3", {true, 0}, "1", false, false},
        {"1.0.3", {true, 99}, "99", true, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.installed) + ", group " + (c.player.known ? "" : "unknown ") +
                                 std::to_string(c.player.group) + ", rollout " + c.percent;
        const ReleaseChoice choice = ChooseRelease(c.installed, RolloutRecord(c.percent), c.player);
        EXPECT_EQ(choice.fallback, c.fallback) << what;
        EXPECT_EQ(choice.current, c.current) << what;
    }
    // Without a rollout, any other version means the latest, as ever.
    const VersionInfo plain = Record("latestVersion=1.0.5\nremoteFallbackLauncherVersion=1.0.4\n");
    for (const PlayerGroup& player : {inside, outside, unknown}) {
        EXPECT_FALSE(ChooseRelease("1.0.4", plain, player).fallback);
        EXPECT_FALSE(ChooseRelease("1.0.4", plain, player).current);
        EXPECT_TRUE(ChooseRelease("1.0.5", plain, player).current);
    }
}

TEST(Rollout, TheGroupIsReadOrDrawnOnlyWhereItDecides)
{
    const struct {
        const char* installed;
        VersionInfo record;
        bool decides;
    } cases[] = {
        {"1.0.3", RolloutRecord("50"), true},
        {"1.0.4", RolloutRecord("1"), true},
        {"1.0.4", RolloutRecord("99"), true},
        {"1.0.5", RolloutRecord("50"), false},  // the latest is kept whatever the group
        {"1.0.3", RolloutRecord("0"), false},   // everyone outside
        {"1.0.3", RolloutRecord("100"), false},  // everyone inside
        {"1.0.3", Record("latestVersion=1.0.5\n"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupDecides(c.installed, c.record), c.decides) << c.installed << " " << c.record.rollout.percent;
}

TEST(Rollout, EveryGroupIsEquallyLikelyFromAUniformSource)
{
    // Over every first byte a uniform source can give: the accepted bytes
    // make each group exactly twice, and a rejected byte is never taken
    // modulo 100 (which would favour groups 0 to 55) but drawn again.
    int counts[kRolloutGroups] = {};
    for (unsigned first = 0; first < 256; ++first) {
        int asked = 0;
        uint64_t group = 1000;
        ASSERT_TRUE(DrawRolloutGroup(Bytes({static_cast<unsigned char>(first), 77}, asked), group)) << first;
        ASSERT_LT(group, kRolloutGroups) << first;
        if (first < 200) {
            EXPECT_EQ(asked, 1) << first;
            ++counts[group];
        } else {
            EXPECT_EQ(asked, 2) << first;
            EXPECT_EQ(group, 77u) << first;
        }
    }
    for (uint64_t group = 0; group < kRolloutGroups; ++group)
        EXPECT_EQ(counts[group], 2) << "group " << group;
}

TEST(Rollout, ABrokenSourceDrawsNoGroup)
{
    int asked = 0;
    uint64_t group = 1000;
    EXPECT_FALSE(DrawRolloutGroup(Bytes({}, asked), group));
    EXPECT_EQ(group, 1000u);
    // Rejected bytes, over and over: given up after a bounded number of draws.
    EXPECT_FALSE(DrawRolloutGroup(Bytes(std::vector<unsigned char>(1000, 255), asked), group));
    EXPECT_EQ(asked, kMostGroupDraws);
    EXPECT_EQ(group, 1000u);
    // A failure after rejected bytes is a failure too, not a group.
    EXPECT_FALSE(DrawRolloutGroup(Bytes({250, 240}, asked), group));
    EXPECT_EQ(group, 1000u);
}

TEST(Rollout, TenThousandPlayersAtTenPercentLandWithinOnePointOfTen)
{
    std::mt19937 generator(20271);
    const RandomByte random = [&generator](unsigned char& byte) {
        byte = static_cast<unsigned char>(generator() & 0xFF);
        return true;
    };
    const VersionInfo record = RolloutRecord("10");
    int updatedToLatest = 0;
    for (int player = 0; player < 10000; ++player) {
        uint64_t group = 0;
        ASSERT_TRUE(DrawRolloutGroup(random, group));
        if (!ChooseRelease("1.0.3", record, PlayerGroup{true, group}).fallback)
            ++updatedToLatest;
    }
    EXPECT_GE(updatedToLatest, 900);
    EXPECT_LE(updatedToLatest, 1100);
}

TEST(Rollout, AKeptGroupIsANumberFrom0To99InItsOneForm)
{
    const struct {
        std::string text;
        bool ok;
        uint64_t group;
    } cases[] = {
        {"0", true, 0}, {"7", true, 7}, {"99", true, 99}, {"100", false, 0}, {"07", false, 0}, {"00", false, 0},
        {"", false, 0}, {"-1", false, 0}, {"+7", false, 0}, {"7\r\n", false, 0}, {" 7", false, 0}, {"7x", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t group = 1000;
        EXPECT_EQ(ParseRolloutGroup(c.text.data(), c.text.size(), group), c.ok) << c.text;
        EXPECT_EQ(group, c.ok ? c.group : 1000u) << c.text;
    }
}

TEST(Rollout, TheFallbackIsOfferedInTheLatestsPlaces)
{
    const VersionInfo record = RolloutRecord("30");
    const VersionInfo offered = FallbackAsOffered(record);
    EXPECT_STREQ(offered.latestVersion, "1.0.4");
    EXPECT_STREQ(offered.remoteLatestLauncherUrl, "/launcher/1.0.4/setup.exe");
    EXPECT_TRUE(offered.package.sizeNamed);
    EXPECT_EQ(offered.package.size, 300000u);
    EXPECT_TRUE(offered.package.sha256Named);
    EXPECT_EQ(0, std::memcmp(offered.package.sha256, record.rollout.fallback.package.sha256, kSha256Size));
    // The latest's own checks are not carried over to the fallback's package.
    const VersionInfo sized = Record("latestVersion=1.0.5\nremoteLatestLauncherSize=5\nremoteLatestLauncherRollout=0\n"
                                     "remoteFallbackLauncherVersion=1.0.4\nremoteFallbackLauncherUrl=/a.exe\n");
    EXPECT_FALSE(FallbackAsOffered(sized).package.sizeNamed);
    // Nor are its mirrors: they hold the latest package. The fallback is
    // offered at its own, and only there.
    const std::string fallback = "remoteLatestLauncherRollout=0\nremoteFallbackLauncherVersion=1.0.4\n"
                                 "remoteFallbackLauncherUrl=/a.exe\n";
    const std::string latestMirrors = "latestVersion=1.0.5\nremoteLatestLauncherMirror1=https://m/1.0.5.exe\n"
                                      "remoteLatestLauncherMirror3=https://o/1.0.5.exe\n";
    const VersionInfo mirrored = Record(latestMirrors + fallback);
    ASSERT_STREQ(mirrored.mirrors[0], "https://m/1.0.5.exe");
    for (const char* mirror : FallbackAsOffered(mirrored).mirrors)
        EXPECT_STREQ(mirror, "");
    const VersionInfo both = Record(latestMirrors + fallback + "remoteFallbackLauncherMirror2=https://n/1.0.4.exe\n");
    const VersionInfo offeredBoth = FallbackAsOffered(both);
    EXPECT_STREQ(offeredBoth.mirrors[0], "");
    EXPECT_STREQ(offeredBoth.mirrors[1], "https://n/1.0.4.exe");
    EXPECT_STREQ(offeredBoth.mirrors[2], "");
}

TEST(Rollout, AFallbackThatCannotBeFetchedFromTheRecordsPlaceIsRefused)
{
    RecordAddress server;
    ASSERT_FALSE(ParseRecordAddress("updates.example.com\n80\n", server).failed());
    RecordAddress url;
    ASSERT_FALSE(ParseRecordAddress("https://cdn.example.com/kestrova/remoteLauncherVersion.config\n", url).failed());
    const auto recordText = [](const std::string& percent, const std::string& fallbackUrl) {
        return "latestVersion=1.0.5\nremoteLatestLauncherRollout=" + percent +
               "\nremoteFallbackLauncherVersion=1.0.4\nremoteFallbackLauncherUrl=" + fallbackUrl + "\n";
    };
    const auto record = [&recordText](const std::string& percent, const std::string& fallbackUrl) {
        return Record(recordText(percent, fallbackUrl));
    };
    const struct {
        const char* what;
        const RecordAddress& address;
        VersionInfo info;
        RolloutKey refused;  // RolloutKey{}: accepted
    } cases[] = {
        {"path on the server", server, record("50", "/launcher/1.0.4/setup.exe"), RolloutKey{}},
        {"relative to a record URL", url, record("50", "launcher/1.0.4/setup.exe"), RolloutKey{}},
        {"absolute URL", url, record("50", "http://mirror.example.com/setup.exe"), RolloutKey{}},
        // Another host from a record URL: refused rather than guessed, as for the latest.
        {"// from a record URL", url, record("50", "//evil.example.com/setup.exe"), RolloutKey::FallbackUrl},
        {"// from a record URL, halted", url, record("0", "//evil.example.com/setup.exe"), RolloutKey::FallbackUrl},
        // The fallback's mirrors by the same rule, each named.
        {"mirror relative to a record URL", url,
         Record(recordText("50", "/a.exe") + "remoteFallbackLauncherMirror1=m/setup.exe\n"), RolloutKey{}},
        {"// mirror from a record URL", url,
         Record(recordText("50", "/a.exe") + "remoteFallbackLauncherMirror2=//evil.example.com/setup.exe\n"),
         RolloutKey::FallbackMirror2},
        // Nobody gets the fallback at 100.
        {"// from a record URL at 100", url, record("100", "//evil.example.com/setup.exe"), RolloutKey{}},
        {"no rollout", url, Record("latestVersion=1.0.5\nremoteFallbackLauncherUrl=//x/y\n"), RolloutKey{}},
    };
    for (const auto& c : cases) {
        const Failure failure = CheckFallbackLocation(c.address, c.info);
        const bool refused = c.refused != RolloutKey{};
        EXPECT_EQ(failure.reason, refused ? Reason::RolloutMalformed : Reason::None) << c.what;
        if (refused) {
            EXPECT_EQ(failure.a, static_cast<uint64_t>(c.refused)) << c.what;
            EXPECT_EQ(failure.b, static_cast<uint64_t>(RolloutFault::UrlUnusable)) << c.what;
        }
    }
}
