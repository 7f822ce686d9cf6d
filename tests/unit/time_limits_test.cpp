// How long a fetch may take at most: a package's budget, and the worst
// totals the publishing page promises, worked out from the same constants
// and retry policy the fetch runs on. The page must show each figure as
// computed here, so neither side can change alone.
#include "http/fetch_limits.h"
#include "http/retry_after.h"
#include "http/retry_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Milliseconds as seconds the way the page writes them: "90", "10.5".
std::string Seconds(uint64_t ms)
{
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

// "1 h 47 min 24 s".
std::string Duration(uint64_t ms)
{
    const uint64_t minutes = ms / 60000;
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min " + Seconds(ms % 60000) +
           " s";
}

std::set<std::string> PublishingPageLines()
{
    std::ifstream file(RENEWER_PUBLISHING_PAGE);
    std::set<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.insert(line);
    EXPECT_FALSE(lines.empty()) << RENEWER_PUBLISHING_PAGE;
    return lines;
}

// The longest pause before attempt `attempt` after a failure that names no
// Retry-After: the nominal pause stretched by half, never reached.
uint32_t LongestPauseMs(int attempt)
{
    const Failure timedOut = Fail(Reason::ReceiveTimedOut, kIdleTimeoutMs);
    const uint32_t bound = PauseBeforeAttemptMs(attempt, timedOut, 0.0) * 3 / 2;
    const uint32_t longest = PauseBeforeAttemptMs(attempt, timedOut, std::nextafter(1.0, 0.0));
    EXPECT_LE(longest, bound) << attempt;
    EXPECT_GE(longest + 1, bound) << attempt;
    return bound;
}

// One fetch's worst: the steps of its longest attempt, and how far into an
// attempt a reply's head (a busy server's answer) may come at the latest.
struct WorstFetch {
    std::string what;
    std::vector<uint32_t> attemptStepsMs;
    uint64_t headAtMostMs;
    bool inHours;
};

}  // namespace

namespace {

// The attempts and the longest pauses of a fetch of `count` places whose
// every attempt fails and may be tried again, as the retry policy goes
// round them.
std::vector<uint32_t> LongestRoundPausesMs(int count, int& attempts)
{
    FetchPlaces places = StartFetchPlaces(count);
    FetchRequest request = kFirstRequest;
    const RequestOutcome timedOut = {Fail(Reason::ReceiveTimedOut, kIdleTimeoutMs), false, false};
    std::vector<uint32_t> pauses;
    for (attempts = 1;; ++attempts) {
        const RetryDecision decision = DecideRetry(request, timedOut, 0.0, 0, places);
        if (!decision.again)
            break;
        request = decision.next;
        if (request.pauseMs > 0)
            pauses.push_back(LongestPauseMs(request.round));
    }
    return pauses;
}

}  // namespace

TEST(PackageBudget, SizeAtTheRatePlusTheBase)
{
    FetchLimits tiny = kPackageFetchLimits;
    tiny.budgetBytesPerSecond = 1;
    tiny.budgetBaseMs = 10;
    const struct {
        uint64_t size;
        const FetchLimits& limits;
        uint32_t budgetMs;
    } rows[] = {
        {48 * kMiB, kPackageFetchLimits, 6444000},  // 6144 s at 8 KiB/s, plus 5 minutes
        {0, kPackageFetchLimits, 300000},
        {1, kPackageFetchLimits, 300001},            // a part of a millisecond counts whole
        {8192, kPackageFetchLimits, 301000},
        {8193, kPackageFetchLimits, 301001},
        {4 * 1024 * kMiB, kPackageFetchLimits, 524588000},  // the package cap: about 6 days
        {4294967, tiny, 4294967010u},
        {4294968, tiny, UINT32_MAX},                  // a test's rate cannot wrap around
        {UINT64_MAX, tiny, UINT32_MAX},
        {48 * kMiB, kRecordFetchLimits, 0},           // the record has its deadline, not a budget
    };
    for (const auto& row : rows)
        EXPECT_EQ(PackageBudgetMs(row.size, row.limits), row.budgetMs) << row.size;
}

TEST(WorstTotals, ThePublishingPageShowsWhatTheLimitsAllow)
{
    const FetchLimits& record = kRecordFetchLimits;
    const FetchLimits& package = kPackageFetchLimits;
    const uint32_t budget = PackageBudgetMs(48 * kMiB, package);
    const WorstFetch fetches[] = {
        {"the record, two-line form",
         {record.nameLookupTimeoutMs, record.connectTimeoutMs, record.headDeadlineMs, record.bodyDeadlineMs},
         uint64_t{record.nameLookupTimeoutMs} + record.connectTimeoutMs + record.headDeadlineMs,
         false},
        {"the record by URL", {WinHttpHeadSpanMs(record), record.bodyDeadlineMs}, WinHttpHeadSpanMs(record), false},
        // A budget counts from the attempt's start: it bounds the whole attempt.
        {"a package of 48 MiB whose size is named", {budget - package.budgetBaseMs, package.budgetBaseMs},
         uint64_t{package.nameLookupTimeoutMs} + package.connectTimeoutMs + package.headDeadlineMs, true},
    };

    uint64_t pausesMs = 0;
    std::string pauses;
    for (int attempt = 1; attempt < kFetchAttempts; ++attempt) {
        pausesMs += LongestPauseMs(attempt);
        pauses += (attempt > 1 ? " + " : "") + Seconds(LongestPauseMs(attempt));
    }
    const std::set<std::string> page = PublishingPageLines();
    const std::string header = "| fetch | one attempt at most | " + std::to_string(kFetchAttempts) +
                               " attempts, pauses of at most " + pauses + " s |";
    EXPECT_EQ(page.count(header), 1u) << "the publishing page should show the line\n" << header;

    for (const WorstFetch& fetch : fetches) {
        uint64_t attemptMs = 0;
        std::string steps;
        for (uint32_t step : fetch.attemptStepsMs) {
            steps += (steps.empty() ? "" : " + ") + Seconds(step);
            attemptMs += step;
        }
        const uint64_t totalMs = kFetchAttempts * attemptMs + pausesMs;
        const std::string row = "| " + fetch.what + " | " + steps + " = " + Seconds(attemptMs) + " s" +
                                (fetch.inHours ? " (" + Duration(attemptMs) + ")" : "") + " | " +
                                std::to_string(kFetchAttempts) + " x " + Seconds(attemptMs) + " + " +
                                Seconds(pausesMs) + " = " + Seconds(totalMs) + " s" +
                                (fetch.inHours ? " (" + Duration(totalMs) + ")" : "") + " |";
        EXPECT_EQ(page.count(row), 1u) << "the publishing page should show the line\n" << row;

        // A busy server's longest pause stays within the bound: its answer
        // ends the attempt at the head, so attempt and pause together take
        // no longer than the worst attempt and the shortest regular pause.
        const uint32_t shortestPause = PauseBeforeAttemptMs(1, Fail(Reason::ReceiveTimedOut), 0.0);
        EXPECT_LE(fetch.headAtMostMs + kRetryAfterCapMs, attemptMs + shortestPause) << fetch.what;
    }
}

TEST(WorstTotals, ThePublishingPageShowsThemForSeveralPlaces)
{
    const FetchLimits& record = kRecordFetchLimits;
    const FetchLimits& package = kPackageFetchLimits;
    const uint64_t recordAttemptMs = uint64_t{WinHttpHeadSpanMs(record)} + record.bodyDeadlineMs;
    const uint64_t packageAttemptMs = PackageBudgetMs(48 * kMiB, package);
    const std::set<std::string> page = PublishingPageLines();
    for (int count = 1; count <= kMostFetchPlaces; ++count) {
        int attempts = 0;
        const std::vector<uint32_t> pauses = LongestRoundPausesMs(count, attempts);
        EXPECT_EQ(attempts, kFetchAttempts + count - 1) << count;
        uint64_t pausesMs = 0;
        std::string pauseText;
        for (uint32_t pause : pauses) {
            pauseText += (pauseText.empty() ? "" : " + ") + Seconds(pause);
            pausesMs += pause;
        }
        if (pauses.size() > 1)
            pauseText += " = " + Seconds(pausesMs);
        const uint64_t recordMs = attempts * recordAttemptMs + pausesMs;
        const uint64_t packageMs = attempts * packageAttemptMs + pausesMs;
        const std::string row = "| " + std::to_string(count) + " | " + std::to_string(attempts) + " | " + pauseText +
                                " s | " + std::to_string(attempts) + " x " + Seconds(recordAttemptMs) + " + " +
                                Seconds(pausesMs) + " = " + Seconds(recordMs) + " s | " + std::to_string(attempts) +
                                " x " + Seconds(packageAttemptMs) + " + " + Seconds(pausesMs) + " = " +
                                Seconds(packageMs) + " s (" + Duration(packageMs) + ") |";
        EXPECT_EQ(page.count(row), 1u) << "the publishing page should show the line\n" << row;
    }
}
