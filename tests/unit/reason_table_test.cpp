/*
 * Checks the failure-reason table from several sides: each index below kReasonCount, taken as a
 * Reason, must have a distinct lowercase name, an explanation that fills every placeholder for any
 * a and b, and a group no earlier than the previous reason's. The page tests read the file named
 * by RENEWER_REASONS_PAGE line by line and compare it with rows and lines built from ReasonName,
 * GroupName, ReasonNumbers and the line helpers, so a change to the reason or group table without
 * a matching edit to the page fails them. The diagnosis-line test pins the exact text of each line
 * helper.
 */
#include "diagnosis/diagnosis_line.h"
#include "diagnosis/failure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The loops turn every integer below kReasonCount into a reason through this cast, so the tests
// rely on the enumeration running densely from 0.
Reason ReasonAt(size_t index)
{
    return static_cast<Reason>(index);
}

// Builds the exact markdown row the page must hold, e.g. "| `connect-failed` | group word |
// meaning of a and b |", with single spaces around each bar.
std::string PageRow(Reason reason)
{
    return std::string("| `") + ReasonName(reason) + "` | " + GroupName(GroupOf(reason)) + " | " + ReasonNumbers(reason) + " |";
}

// The rows of the reason page's table, in their order.
std::vector<std::string> PageReasonRows()
{
    // If the page cannot be opened, getline fails at once and the result is empty, which the page
    // test's ASSERT then reports with the path.
    std::ifstream file(RENEWER_REASONS_PAGE);
    std::vector<std::string> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(file, line)) {
        // Only the header row switches reading on; nothing before it is kept, and the header
        // itself is not a row.
        if (line == "| reason | group | a and b |") {
            inTable = true;
            continue;
        }
        // Rows beginning "| `" are kept and "|---" separator lines are passed over; any other line
        // after the header ends the table, so only the first unbroken table counts.
        if (inTable && line.rfind("| `", 0) == 0)
            rows.push_back(line);
        else if (inTable && line.rfind("|---", 0) != 0)
            break;
    }
    return rows;
}

}  // namespace

TEST(ReasonTable, EveryReasonHasOneNameAndItsOwnExplanation)
{
    std::set<std::string> names;
    for (size_t i = 0; i < kReasonCount; ++i) {
        const Reason reason = ReasonAt(i);
        const std::string name = ReasonName(reason);
        SCOPED_TRACE(name);
        // A name or explanation reading "unknown" counts as one the table lacks.
        EXPECT_NE(name, "unknown");
        // Names may hold only lowercase ASCII letters, digits and hyphens, as in "connect-failed".
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos);
        // insert returns false in .second when the name is already in the set, so a duplicate name
        // fails here.
        EXPECT_TRUE(names.insert(name).second) << "a second reason named " << name;
        // 7 and 9 are arbitrary numbers; they only have to yield some explanation.
        const std::string explained = ExplainFailure(Fail(reason, 7, 9));
        EXPECT_NE(explained, "unknown");
        // The description is always the name, a colon and a space, then the explanation.
        EXPECT_EQ(DescribeFailure(Fail(reason, 7, 9)), name + ": " + explained);
        // The numbers' meaning names the numbers the explanation shows.
        const std::string numbers = ReasonNumbers(reason);
        // Only when the numbers' meaning starts with "a = " must a show: a of 1 and a of 2, with b
        // held at 9, have to give different text.
        if (numbers.rfind("a = ", 0) == 0) {
            EXPECT_NE(ExplainFailure(Fail(reason, 1, 9)), ExplainFailure(Fail(reason, 2, 9)))
                << "a is said to matter but is not shown";
        }
    }
}

TEST(ReasonTable, EveryExplanationFillsAllItsForms)
{
    // A form written wrong stays in the text, braces and all.
    const uint64_t numbers[] = {0, 1, 2, 0x80000000u, kNoRetryAfter};
    for (size_t i = 0; i < kReasonCount; ++i) {
        SCOPED_TRACE(ReasonName(ReasonAt(i)));
        for (uint64_t a : numbers)
            for (uint64_t b : numbers) {
                const std::string explained = ExplainFailure(Fail(ReasonAt(i), a, b));
                // Any brace left over is a placeholder the formatter did not replace.
                EXPECT_EQ(explained.find_first_of("{}"), std::string::npos) << explained;
            }
    }
}

// Each case pins a choice made on the numbers: ServerBusy on whether b is kNoRetryAfter,
// SignatureInvalid on a key count of 1 or more, PublicKeyUnusable on a block of 0 and a nonzero
// CNG status shown in hex, RolloutMalformed on a naming the key and b the fault.
TEST(ReasonTable, ChoicesFollowTheirNumbers)
{
    const struct {
        Failure failure;
        const char* explained;
    } cases[] = {
        {Fail(Reason::ServerBusy, 503, kNoRetryAfter), "the server is busy (status 503) and names no Retry-After"},
        {Fail(Reason::ServerBusy, 429, 0), "the server is busy (status 429) and asks for a pause of 0 ms"},
        {Fail(Reason::SignatureInvalid, 1), "the signature does not verify under the public key"},
        {Fail(Reason::SignatureInvalid, 3), "the signature does not verify under any of the 3 public keys"},
        {Fail(Reason::PublicKeyUnusable, 0, 5), "the RENEWER_PUBLIC_KEY resource holds no PEM public key"},
        {Fail(Reason::PublicKeyUnusable, 2, 0),
         "PEM block 2 of the RENEWER_PUBLIC_KEY resource is not a usable P-256 public key"},
        {Fail(Reason::PublicKeyUnusable, 2, 0xC000000Du),
         "PEM block 2 of the RENEWER_PUBLIC_KEY resource is not a usable P-256 public key (CNG refused it: "
         "0xC000000D)"},
        {Fail(Reason::WinHttpFailed, 12002), "WinHTTP failed (WinHTTP error 12002)"},
        {Fail(Reason::SignedKeyMissing, static_cast<uint64_t>(SignedKey::LauncherSize)),
         "the record has no usable remoteLatestLauncherSize, which a signed release must name"},
        {Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::Rollout),
              static_cast<uint64_t>(RolloutFault::Malformed)),
         "remoteLatestLauncherRollout is not in its one form"},
        {Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackUrl),
              static_cast<uint64_t>(RolloutFault::UrlUnusable)),
         "remoteFallbackLauncherUrl is no path or usable http(s) URL"},
        {Fail(Reason::RolloutMalformed, static_cast<uint64_t>(RolloutKey::FallbackVersion),
              static_cast<uint64_t>(RolloutFault::TooLong)),
         "remoteFallbackLauncherVersion is too long for its field"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExplainFailure(c.failure), c.explained);
}

TEST(ReasonTable, ReasonsAreGroupedInTheOrderTheWorkMeetsThem)
{
    // Group numbers may only stay or rise from one reason to the next, so each group's reasons
    // stay together in enumeration order; a reason added away from its group fails here.
    for (size_t i = 1; i < kReasonCount; ++i) {
        SCOPED_TRACE(ReasonName(ReasonAt(i)));
        EXPECT_GE(static_cast<int>(GroupOf(ReasonAt(i))), static_cast<int>(GroupOf(ReasonAt(i - 1))))
            << "a reason stands apart from its group";
    }
}

TEST(ReasonTable, TheReasonPageListsEveryReasonAsTheTableHasIt)
{
    const std::vector<std::string> rows = PageReasonRows();
    ASSERT_FALSE(rows.empty()) << "no table of reasons in " << RENEWER_REASONS_PAGE;
    std::vector<std::string> wanted;
    // Index 0 gets no row, so the page lists every reason but the first.
    for (size_t i = 1; i < kReasonCount; ++i)
        wanted.push_back(PageRow(ReasonAt(i)));
    // The wanted table is joined here only for the failure message, so it can be copied into the
    // page as it stands.
    std::ostringstream expected;
    for (const std::string& row : wanted)
        expected << row << "\n";
    // The vectors compare in order, so a row missing, extra or moved all fail.
    EXPECT_EQ(rows, wanted) << "the reason page's table should read:\n" << expected.str();
}

TEST(DiagnosisLines, TheStageIsTheReasonsGroup)
{
    // A diagnosis line reads program, the reason's group word as the stage, the reason name and
    // the explanation; StatusRefused's group word here is "reply".
    EXPECT_EQ(DiagnosisLine("renewer", Fail(Reason::StatusRefused, 404)),
              "renewer: reply: http-status: the server answered status 404");
    // AttemptLine puts "connection attempt N" where the group word would stand, before the reason
    // name.
    EXPECT_EQ(AttemptLine("renewer", 2, Fail(Reason::ConnectFailed, 10061)),
              "renewer: connection attempt 2: connect-failed: the connection failed (Winsock error 10061)");
    EXPECT_EQ(PiecedLine("renewer", Fail(Reason::PackageSizeMismatch, 4, 5)),
              "renewer: package pieced: package-size-mismatch: the package has 4 bytes but the record names 5");
    // WaitedLine takes no failure: it reports the stage "file", the wait in ms and the path.
    EXPECT_EQ(WaitedLine("installer", 1520, ".\\x.exe"), "installer: file: waited 1520 ms for .\\x.exe");
}

TEST(ReasonGroups, TheReasonPageListsEveryGroupInItsOrder)
{
    // "- `group`: where the work stood", one line each.
    std::ifstream file(RENEWER_REASONS_PAGE);
    std::vector<std::string> listed;
    for (std::string line; std::getline(file, line);) {
        // Position of the backquote that closes the group word, or npos when the line has none.
        const size_t close = line.find("`:");
        // A line counts only if it starts "- `" and the first byte from index 3 outside lowercase
        // letters and hyphens is that closing backquote, so substr yields the whole word and
        // nothing more.
        if (line.rfind("- `", 0) == 0 && close != std::string::npos &&
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", 3) == close)
            listed.push_back(line.substr(3, close - 3));
    }
    std::vector<std::string> groups;
// RENEWER_REASON_GROUPS calls the macro it is given once per group with its name and word, so this
// collects every group word in declaration order.
#define RENEWER_GROUP_WORD(name, word) groups.push_back(word);
    RENEWER_REASON_GROUPS(RENEWER_GROUP_WORD)
#undef RENEWER_GROUP_WORD
    groups.erase(groups.begin());  // "none" belongs to no failure
    // Order matters as well as membership, since listed is compared as a vector.
    EXPECT_EQ(listed, groups);
}

TEST(ReasonGroups, TheReasonPageShowsLinesAsTheProgramsWriteThem)
{
    std::ifstream file(RENEWER_REASONS_PAGE);
    // Every line of the page goes into a set, so each expected line must appear there whole and
    // verbatim, not as part of a longer line.
    std::set<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.insert(line);
    const std::string shown[] = {
        DiagnosisLine("renewer", Fail(Reason::StatusRefused, 404)),
        DiagnosisLine("renewer", Fail(Reason::LengthDisagrees, 299999, 300000)),
        DiagnosisLine("renewer", Fail(Reason::ConnectFailed, 10061)),
        DiagnosisLine("renewer", Fail(Reason::CertificateRejected, 12175, 0x10)),
        AttemptLine("renewer", 1, Fail(Reason::ConnectFailed, 10061)),
        AttemptLine("renewer", 2, Fail(Reason::StatusRefused, 404), "https://mirror.example.net/kestrova/setup.exe"),
        PiecedLine("renewer", Fail(Reason::PackageHashMismatch)),
        WaitedLine("renewer", 1520, ".\\tempKestrova2013New.exe"),
        DiagnosisLine("installer", Fail(Reason::InstallerRunning)),
    };
    // A set's count is 0 or 1, so this only asks that the line is present somewhere on the page.
    for (const std::string& line : shown)
        EXPECT_EQ(lines.count(line), 1u) << "the reason page should show the line\n" << line;
}
