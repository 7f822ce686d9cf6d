// The rules of a download that meets a bad network: the speed floor, which
// failures are tried again, and which kept bytes may be continued.
#include "package/partial_download.h"
#include "http/retry_policy.h"
#include "http/speed_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Arrival {
    uint64_t atMs;
    uint64_t bytes;
};

// Feeds arrivals into a window of 4096 bytes per 60 s started at t = 0 and
// gives the first time at which the floor failed, or 0 when it never did.
uint64_t FirstFailure(const std::vector<Arrival>& arrivals, uint64_t untilMs)
{
    SpeedWindow window = StartSpeedWindow(4096, 60000, 0);
    size_t next = 0;
    for (uint64_t now = 0; now <= untilMs; now += 500) {
        for (; next < arrivals.size() && arrivals[next].atMs <= now; ++next)
            CountBytes(window, arrivals[next].atMs, arrivals[next].bytes);
        if (JudgeSpeed(window, now).failed())
            return now;
    }
    return 0;
}

}  // namespace

TEST(SpeedFloor, FailsTransfersThatBringTooLittleInAWindow)
{
    std::vector<Arrival> trickle;  // a byte every 29 s: never idle for 30 s
    for (uint64_t t = 0; t < 300000; t += 29000)
        trickle.push_back({t, 1});
    std::vector<Arrival> steady;  // 100 bytes a second: 6000 a minute
    for (uint64_t t = 0; t < 300000; t += 1000)
        steady.push_back({t, 100});
    std::vector<Arrival> burstThenDry = {{0, 1 << 20}, {10000, 1 << 20}};

    EXPECT_EQ(FirstFailure(trickle, 300000), 60000u);      // as soon as a whole window has passed
    EXPECT_EQ(FirstFailure(steady, 300000), 0u);
    // The first window holds plenty; the floor counts the last window only.
    const uint64_t dry = FirstFailure(burstThenDry, 300000);
    EXPECT_GE(dry, 69000u);
    EXPECT_LE(dry, 71000u);
    EXPECT_EQ(FirstFailure({}, 59500), 0u);  // nothing is judged before a whole window
}

TEST(SpeedFloor, NoFloorNeverFails)
{
    SpeedWindow window = StartSpeedWindow(0, 60000, 0);
    EXPECT_FALSE(JudgeSpeed(window, 10000000).failed());
}

TEST(RetryPolicy, JitteredPausesStayWithinTheirBounds)
{
    EXPECT_EQ(kFetchAttempts, 4);
    const Failure reset = Fail(Reason::ConnectionReset);
    EXPECT_EQ(PauseBeforeAttemptMs(0, reset, 0.7), 0u);
    const struct {
        int attempt;
        uint32_t nominal;
    } rows[] = {{1, 1000}, {2, 2000}, {3, 4000}};
    for (const auto& row : rows) {
        EXPECT_EQ(PauseBeforeAttemptMs(row.attempt, reset, 0.0), row.nominal);
        EXPECT_EQ(PauseBeforeAttemptMs(row.attempt, reset, 0.5), row.nominal + row.nominal / 4);
        const uint32_t longest = PauseBeforeAttemptMs(row.attempt, reset, 0.999999);
        EXPECT_LT(longest, row.nominal + row.nominal / 2);
        EXPECT_GE(longest, row.nominal + row.nominal / 2 - 1);
        // A busy server that names no Retry-After gets the same pauses.
        EXPECT_EQ(PauseBeforeAttemptMs(row.attempt, Fail(Reason::ServerBusy, 503, kNoRetryAfter), 0.5),
                  row.nominal + row.nominal / 4);
    }
}

TEST(RetryPolicy, DrawsDifferAndStayBelowOne)
{
    uint64_t state = 12345;
    std::vector<uint32_t> pauses;
    for (int i = 0; i < 1000; ++i) {
        const double draw = NextDraw(state);
        ASSERT_GE(draw, 0.0);
        ASSERT_LT(draw, 1.0);
        pauses.push_back(PauseBeforeAttemptMs(1, Fail(Reason::ConnectionReset), draw));
    }
    uint32_t shortest = pauses[0];
    uint32_t longest = pauses[0];
    for (uint32_t pause : pauses) {
        shortest = pause < shortest ? pause : shortest;
        longest = pause > longest ? pause : longest;
    }
    // Spread over the whole range, not stuck at one end.
    EXPECT_LT(shortest, 1050u);
    EXPECT_GT(longest, 1450u);
    // Neighbouring seeds (players a moment apart) part at once.
    uint64_t first = 777;
    uint64_t second = 778;
    EXPECT_NE(NextDraw(first), NextDraw(second));
}

TEST(RetryPolicy, RetryAfterSetsThePauseUpToTheCap)
{
    EXPECT_EQ(PauseBeforeAttemptMs(1, Fail(Reason::ServerBusy, 503, 2000), 0.9), 2000u);
    EXPECT_EQ(PauseBeforeAttemptMs(3, Fail(Reason::ServerBusy, 429, 0), 0.9), 0u);
    EXPECT_EQ(PauseBeforeAttemptMs(2, Fail(Reason::ServerBusy, 503, 120000), 0.0), kRetryAfterCapMs);
}

TEST(RetryPolicy, WhatIsTriedAgain)
{
    for (Reason retried : {Reason::NameLookupTimedOut, Reason::ConnectFailed, Reason::ConnectTimedOut,
                           Reason::ClosedBeforeHead, Reason::ReceiveTimedOut, Reason::HeadTooSlow,
                           Reason::RecordTooSlow, Reason::ConnectionReset, Reason::ClosedShort, Reason::SpeedTooLow,
                           Reason::PackageTooSlow, Reason::ServerBusy})
        EXPECT_TRUE(IsRetryable(retried)) << ReasonName(retried);
    // Refused on its merits, or a fault of this PC: another attempt meets it again.
    for (Reason final : {Reason::StatusRefused, Reason::MalformedHead, Reason::LengthDisagrees,
                         Reason::LengthOverCap, Reason::HostNotFound, Reason::ScratchWriteFailed,
                         Reason::PackageHashMismatch, Reason::TransferCodingRefused})
        EXPECT_FALSE(IsRetryable(final)) << ReasonName(final);
}

TEST(RetryPolicy, WhichFailureLeadsToWhichNextRequest)
{
    const RequestOutcome reset = {Fail(Reason::ConnectionReset), false, false};
    const RequestOutcome refused = {Fail(Reason::RangeRefused, 416), false, false};
    const RequestOutcome badPieced = {Fail(Reason::PackageHashMismatch), true, true};
    const RequestOutcome badWhole = {Fail(Reason::PackageHashMismatch), true, false};
    const struct {
        const char* what;
        FetchRequest request;
        RequestOutcome outcome;
        double draw;
        bool again;
        FetchRequest next;  // attempt, whole, started over, pause
        RetryNote note;
    } cases[] = {
        {"a refused range: the whole body at once, the same attempt", {1, false, false, 1000, 0, 0}, refused, 0.5, true,
         {1, true, false, 0, 0, 0}, RetryNote::None},
        {"a refused range after starting over", {2, false, true, 2000, 0, 0}, refused, 0.5, true, {2, true, true, 0, 0, 0},
         RetryNote::None},
        {"a whole body refused as a range stands", {1, true, false, 0, 0, 0}, refused, 0.5, false, {}, RetryNote::None},
        {"a reset: the next attempt after its pause", {0, false, false, 0, 0, 0}, reset, 0.0, true, {1, false, false, 1000, 0, 0},
         RetryNote::Attempt},
        {"a package past its budget: the next attempt continues it", {1, false, false, 1000, 0, 0},
         {Fail(Reason::PackageTooSlow, 305000), false, false}, 0.0, true, {2, false, false, 2000, 0, 0}, RetryNote::Attempt},
        {"after the whole body, the next asks for the rest again", {1, true, false, 0, 0, 0}, reset, 0.5, true,
         {2, false, false, 2500, 0, 0}, RetryNote::Attempt},
        {"a busy server's Retry-After sets the pause", {0, false, false, 0, 0, 0},
         {Fail(Reason::ServerBusy, 503, 2000), false, false}, 0.9, true, {1, false, false, 2000, 0, 0}, RetryNote::Attempt},
        {"the last attempt's failure stands", {kFetchAttempts - 1, false, false, 4000, 0, 0}, reset, 0.5, false, {},
         RetryNote::None},
        {"a refused status stands", {0, false, false, 0, 0, 0}, {Fail(Reason::StatusRefused, 404), false, false}, 0.5,
         false, {}, RetryNote::None},
        {"a pieced body that failed its check: anew, attempts counted anew", {2, false, false, 2000, 0, 0}, badPieced, 0.5,
         true, {0, true, true, 0, 0, 0}, RetryNote::Pieced},
        {"a pieced body fails again after starting over: it stands", {1, false, true, 1000, 0, 0}, badPieced, 0.5, false,
         {}, RetryNote::None},
        {"a body of one transfer that failed its check stands", {0, false, false, 0, 0, 0}, badWhole, 0.5, false, {},
         RetryNote::None},
        {"attempts after starting over count on", {0, true, true, 0, 0, 0}, reset, 0.0, true, {1, false, true, 1000, 0, 0},
         RetryNote::Attempt},
    };
    for (const auto& c : cases) {
        const RetryDecision decision = DecideRetry(c.request, c.outcome, c.draw);
        EXPECT_EQ(decision.again, c.again) << c.what;
        EXPECT_EQ(decision.note, c.note) << c.what;
        if (!c.again || !decision.again)
            continue;
        EXPECT_EQ(decision.next.attempt, c.next.attempt) << c.what;
        EXPECT_EQ(decision.next.whole, c.next.whole) << c.what;
        EXPECT_EQ(decision.next.startedOver, c.next.startedOver) << c.what;
        EXPECT_EQ(decision.next.pauseMs, c.next.pauseMs) << c.what;
    }
}

namespace {

// One fetch of `count` places driven by DecideRetry as the fetch loop drives
// it, each place answering with the failures `answers` gives it in turn (the
// last one for good); the clock advances by each pause.
struct Round {
    std::string asked;  // the places asked, in order: "0101"
    std::vector<uint32_t> pauses;
    Failure standing;
};

Round GoRound(int count, const std::vector<std::vector<RequestOutcome>>& answers)
{
    FetchPlaces places = StartFetchPlaces(count);
    std::vector<size_t> answered(answers.size(), 0);
    FetchRequest request = kFirstRequest;
    uint64_t now = 1000000;
    Round round;
    for (int guard = 0; guard < 50; ++guard) {
        const size_t place = static_cast<size_t>(request.place);
        round.asked += static_cast<char>('0' + request.place);
        const std::vector<RequestOutcome>& its = answers[place];
        const RequestOutcome outcome = its[std::min(answered[place]++, its.size() - 1)];
        if (!outcome.failure.failed())
            return round;
        const RetryDecision decision = DecideRetry(request, outcome, 0.0, now, places);
        if (!decision.again) {
            round.standing = decision.standing;
            return round;
        }
        request = decision.next;
        round.pauses.push_back(request.pauseMs);
        now += request.pauseMs;
    }
    ADD_FAILURE() << "the round never ended";
    return round;
}

}  // namespace

TEST(RetryPolicy, AFetchGoesRoundItsPlaces)
{
    const RequestOutcome ok = {kSuccess, false, false};
    const RequestOutcome refused = {Fail(Reason::WinHttpConnectFailed, 12029), false, false};
    const RequestOutcome reset = {Fail(Reason::ConnectionReset), false, false};
    const RequestOutcome busy = {Fail(Reason::ServerBusy, 503, kNoRetryAfter), false, false};
    const RequestOutcome busyFor3s = {Fail(Reason::ServerBusy, 503, 3000), false, false};
    const RequestOutcome gone = {Fail(Reason::StatusRefused, 404), false, false};
    const RequestOutcome goneRange = {Fail(Reason::RangeRefused, 410), false, false};
    const RequestOutcome badSignature = {Fail(Reason::SignatureInvalid), false, false};
    const RequestOutcome badWhole = {Fail(Reason::PackageHashMismatch), true, false};
    const RequestOutcome badPieced = {Fail(Reason::PackageHashMismatch), true, true};
    const RequestOutcome diskFull = {Fail(Reason::ScratchWriteFailed, 112), false, false};
    const struct {
        const char* what;
        int count;
        std::vector<std::vector<RequestOutcome>> answers;
        const char* asked;
        std::vector<uint32_t> pauses;
        Reason standing;  // None: the last one asked succeeded
        uint64_t standingA;
    } cases[] = {
        {"one place: 4 attempts, 1, 2 and 4 s apart", 1, {{reset}}, "0000", {1000, 2000, 4000},
         Reason::ConnectionReset, 0},
        {"one place: a final failure stands at once", 1, {{gone}}, "0", {}, Reason::StatusRefused, 404},
        {"a refusing first place: the second at once", 2, {{refused}, {ok}}, "01", {0}, Reason::None, 0},
        {"all failing: 4 + 1 a further place, pauses between rounds only, the first's reason", 2,
         {{busy}, {refused}}, "01010", {0, 1000, 0, 2000}, Reason::ServerBusy, 503},
        {"four places: 7 attempts, round and round", 4, {{reset}, {refused}, {refused}, {refused}}, "0123012",
         {0, 0, 0, 1000, 0, 0}, Reason::ConnectionReset, 0},
        {"a busy first's Retry-After is its own: the second at once, the first no earlier", 2,
         {{busyFor3s}, {reset, ok}}, "0101", {0, 3000, 0}, Reason::None, 0},
        {"a place's Retry-After counts from its answer, the round's pause within it", 2, {{reset}, {busyFor3s, ok}},
         "0101", {0, 1000, 2000}, Reason::None, 0},
        {"a 404 drops its place for the rest of the fetch", 2, {{gone}, {reset, reset, ok}}, "0111", {0, 1000, 2000},
         Reason::None, 0},
        {"a 410 to a range drops its place too", 2, {{goneRange}, {ok}}, "01", {0}, Reason::None, 0},
        {"every place gone: the first's answer stands", 3, {{gone}, {gone}, {goneRange}}, "012", {0, 0},
         Reason::StatusRefused, 404},
        {"a record that fails its checks moves on", 2, {{badSignature}, {ok}}, "01", {0}, Reason::None, 0},
        {"a body of one transfer that fails its check moves on", 2, {{badWhole}, {ok}}, "01", {0}, Reason::None, 0},
        {"a pieced body that fails: anew from the first place, attempts counted anew", 2,
         {{reset, badPieced, reset}, {refused}}, "01001010", {0, 1000, 0, 0, 1000, 0, 2000},
         Reason::ConnectionReset, 0},
        {"a fault of this PC ends the fetch whatever places are left", 3, {{diskFull}, {ok}, {ok}}, "0", {},
         Reason::ScratchWriteFailed, 112},
    };
    for (const auto& c : cases) {
        const Round round = GoRound(c.count, c.answers);
        EXPECT_EQ(round.asked, c.asked) << c.what;
        EXPECT_EQ(round.pauses, c.pauses) << c.what;
        EXPECT_EQ(round.standing.reason, c.standing) << c.what << ": " << ReasonName(round.standing.reason);
        if (c.standing != Reason::None) {
            EXPECT_EQ(round.standing.a, c.standingA) << c.what;
        }
    }
}

TEST(PartialDownload, NoteRoundTripsAndRejectsAnythingElse)
{
    PartialNote note = {300000, {}};
    for (int i = 0; i < 32; ++i)
        note.sha256[i] = static_cast<unsigned char>(i * 9);
    const std::string text = FormatPartialNote(note);
    EXPECT_EQ(text.substr(0, 31), "renewer-partial-v1\nsize=300000\n");
    PartialNote back = {};
    ASSERT_TRUE(ParsePartialNote(text.data(), text.size(), back));
    EXPECT_EQ(back.size, 300000u);
    EXPECT_EQ(0, std::memcmp(back.sha256, note.sha256, 32));

    const std::string bad[] = {
        "", text.substr(0, text.size() - 1), text + "x", "renewer-partial-v2" + text.substr(18),
        "renewer-partial-v1\nsize=3e5\nsha256=" + text.substr(text.find("sha256=") + 7),
        "renewer-partial-v1\nsize=300000\nsha256=abc\n",
    };
    for (const std::string& b : bad)
        EXPECT_FALSE(ParsePartialNote(b.data(), b.size(), back)) << b;
}

TEST(PartialDownload, OnlyBytesMadeForThisPackageAreContinued)
{
    PackageCheck check = {};
    check.sizeNamed = check.sha256Named = true;
    check.size = 300000;
    check.sha256[0] = 0x42;
    const PartialNote note = NoteFor(check);
    PartialNote otherHash = note;
    otherHash.sha256[31] ^= 1;
    PartialNote otherSize = note;
    otherSize.size = 299999;
    PackageCheck sizeOnly = check;
    sizeOnly.sha256Named = false;

    EXPECT_TRUE(CanResume(check));
    EXPECT_FALSE(CanResume(sizeOnly));  // nothing proves the pieces belong together
    EXPECT_TRUE(PartialBelongs(note, 150000, check));
    EXPECT_FALSE(PartialBelongs(otherHash, 150000, check));
    EXPECT_FALSE(PartialBelongs(otherSize, 150000, check));
    EXPECT_FALSE(PartialBelongs(note, 0, check));
    EXPECT_FALSE(PartialBelongs(note, 300000, check));  // whole yet kept: no rest to ask for
    EXPECT_FALSE(PartialBelongs(note, 150000, sizeOnly));
}
