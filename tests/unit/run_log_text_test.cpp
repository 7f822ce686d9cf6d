// The run log's lines, and cutting it back to its newest whole runs.
#include "diagnosis/diagnosis_line.h"
#include "diagnosis/run_log_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fixed clock reading for the run-start and stood-aside lines built below, so their text never
// depends on when the test runs.
const UtcTime kMorning = {2027, 1, 5, 3, 4, 5};

// Three runs as programs write them: Renewer's update, Installer's, and a
// current run with a copy that stood aside during it.
const std::string kUpdate = "2026-12-14T10:22:03Z renewer 1.0.0, pid 1234, installed 1.0.3\r\n"
                            "renewer: record from http://127.0.0.1:8080/remoteLauncherVersion.config\r\n"
                            "renewer: outcome updated, exit code 0\r\n";
const std::string kInstall = "2026-12-14T10:22:04Z installer 1.0.0, pid 1240, installed 1.0.4\r\n"
                             "installer: package ended with exit code 0\r\n"
                             "installer: outcome updated, exit code 0\r\n";
// Its middle line holds a time, but not at the line's start; the case with a budget one byte short
// of this run keeps nothing, which shows that line begins no run of its own.
const std::string kCurrent =
    "2026-12-15T08:00:00Z renewer 1.0.0, pid 2000, installed 1.0.4\r\n"
    "renewer: lock: renewer-running: another Renewer is at work in this game folder; stood aside at "
    "2026-12-15T08:00:01Z, pid 2004, exit code 1\r\n"
    "renewer: outcome current, exit code 0\r\n";

// Joins times copies of text; zero copies give an empty string.
std::string Repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// Splits a log at each CRLF into lines without their ends, so a test can count how many lines one
// written line makes.
std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        const size_t end = log.find("\r\n", at);
        lines.push_back(log.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace

// KeepNewestRuns keeps whole runs from the newest back while their total stays within the budget,
// and drops an unfinished last line, lines before the first run and, for a tail that may begin
// inside a line, the bytes up to the first line end.
TEST(RunLogTrim, KeepsTheNewestWholeRunsThatFit)
{
    // kInstall with 500 bytes added to its last line ahead of its CRLF: still a whole run, but
    // longer than the kUpdate.size() + 10 bytes left once kCurrent is kept.
    const std::string longRun = kInstall.substr(0, kInstall.size() - 2) + std::string(500, 'x') + "\r\n";
    const struct {
        const char* what;
        std::string text;
        // False when the text is the log's last bytes and may begin inside a line, whose rest is
        // then dropped.
        bool fromLineStart;
        // Most bytes the kept runs may take; a run that fits to the byte is kept.
        size_t budget;
        std::string kept;
    } cases[] = {
        {"empty", "", true, 1000, ""},
        {"one run", kUpdate, true, 1000, kUpdate},
        {"one run, to the byte", kUpdate, true, kUpdate.size(), kUpdate},
        {"many runs, all fit", kUpdate + kInstall + kCurrent, true, 1000, kUpdate + kInstall + kCurrent},
        {"many runs, the newest two fit", kUpdate + kInstall + kCurrent, true, kInstall.size() + kCurrent.size(),
         kInstall + kCurrent},
        {"many runs, a byte short of two", kUpdate + kInstall + kCurrent, true, kInstall.size() + kCurrent.size() - 1,
         kCurrent},
        {"the newest run longer than the budget", kUpdate + kCurrent, true, kCurrent.size() - 1, ""},
        // Runs are kept from the newest back without a gap: an older run that
        // would fit is not kept past a longer one.
        {"a run longer than the budget between", kUpdate + longRun + kCurrent, true,
         kUpdate.size() + kCurrent.size() + 10, kCurrent},
        {"a last line without an end", kUpdate + "2026-12-15T08:00:00Z renewer 1.0.0, pid 2000, inst", true, 1000,
         kUpdate},
        {"a last run whose last line has no end", kUpdate + kInstall.substr(0, kInstall.size() - 2), true, 1000,
         kUpdate + kInstall.substr(0, kInstall.find("\r\n") + 2) + "installer: package ended with exit code 0\r\n"},
        {"lines before the first run", "renewer: outcome current, exit code 0\r\n" + kInstall, true, 1000, kInstall},
        // The log's last bytes, beginning inside a line: its rest is no line,
        // even where it reads like a run's first line.
        {"a tail that begins inside a line", "2027-07-01T08:12:44Z UTC\r\n" + kInstall, false, 1000, kInstall},
        {"the same bytes from a line's start", "2027-07-01T08:12:44Z UTC\r\n" + kInstall, true, 1000,
         "2027-07-01T08:12:44Z UTC\r\n" + kInstall},
        {"a tail that begins at a line's start", "\r\n" + kInstall, false, 1000, kInstall},
        {"line ends without CR (an editor's save)", "2026-12-14T10:22:03Z renewer 1.0.0\nrenewer: x\n", true, 1000,
         "2026-12-14T10:22:03Z renewer 1.0.0\nrenewer: x\n"},
        {"no real time, no run", "2026-13-14T10:22:03Z renewer\r\n2026-12-14T10:22:03Z; x\r\n", true, 1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepNewestRuns(c.text, c.fromLineStart, c.budget), c.kept) << c.what;
}

TEST(RunLogLines, OnlyARunsFirstLineBeginsARun)
{
    // The first line of a run, built at kMorning with pid 42; BeginsRun must accept it.
    const std::string first = RunStartText(kMorning, "renewer", "1.0.0", 42, "");
    EXPECT_TRUE(BeginsRun(first.data(), first.size())) << first;
    // Other kinds of line, one of them with a time inside it, none of which may start a run.
    const std::string notFirst[] = {
        RunOutcomeText("installer", "updated", 0),
        StoodAsideText(DiagnosisLine("renewer", Fail(Reason::RenewerRunning)), kMorning, 7, 1),
        DiagnosisLine("renewer", Fail(Reason::RecordExpired, 20270630000000, 20270701081244)),
    };
    for (const std::string& line : notFirst)
        EXPECT_FALSE(BeginsRun(line.data(), line.size())) << line;
}

TEST(RunLogLines, AValueCannotBreakALineOrBeginARun)
{
    // A version file may hold anything, line ends and a forged first line too.
    const std::string line =
        RunLogLine(RunStartText(kMorning, "renewer", "1.0.0", 42, "1.0\r\n2027-01-01T00:00:00Z renewer 9, pid 1"));
    // The value's CR and LF are escaped, so the built line holds one CRLF, its own end.
    EXPECT_EQ(Lines(line).size(), 1u) << line;
    EXPECT_EQ(KeepNewestRuns(kUpdate + line, true, 1000), kUpdate + line);
    // With a budget of just this line the whole line is kept, so the forged time-stamped text
    // inside the value starts no run.
    EXPECT_EQ(KeepNewestRuns(kUpdate + line, true, line.size()), line);
}

// RunLogLine writes CR, LF, control and non-ASCII bytes as \xHH in upper-case hex and ends each
// line with CRLF; text longer than room is cut to room - 3 bytes plus "...", dropping a whole
// escape rather than part of one: room - 5 letters and two 4-byte escapes make room + 3, the first
// escape would end at room - 1, past room - 3, so only the letters stay.
TEST(RunLogLines, EscapesAndBoundsEachLine)
{
    // Bytes left for text once the line's CRLF is counted.
    const size_t room = kRunLogLineMost - 2;
    const struct {
        const char* what;
        std::string text;
        std::string line;
    } cases[] = {
        {"as written", "renewer: file: waited 1520 ms for .\\tempKestrova2013New.exe",
         "renewer: file: waited 1520 ms for .\\tempKestrova2013New.exe\r\n"},
        {"line ends", "a\rb\nc", "a\\x0Db\\x0Ac\r\n"},
        {"control and non-ASCII bytes", "\x1a\x7f\xe4\xb8\xad", "\\x1A\\x7F\\xE4\\xB8\\xAD\r\n"},
        {"empty", "", "\r\n"},
        {"as long as a line may be", std::string(room, 'a'), std::string(room, 'a') + "\r\n"},
        {"a byte longer", std::string(room + 1, 'a'), std::string(room - 3, 'a') + "...\r\n"},
        {"an escape is never cut", std::string(room - 5, 'a') + "\x01\x01",
         std::string(room - 5, 'a') + "...\r\n"},
        {"far longer, all escapes", std::string(5 * room, '\n'), Repeated("\\x0A", (room - 3) / 4) + "...\r\n"},
    };
    for (const auto& c : cases) {
        const std::string line = RunLogLine(c.text);
        EXPECT_EQ(line, c.line) << c.what;
        EXPECT_LE(line.size(), kRunLogLineMost) << c.what;
    }
}
