/*
 * Builds the run log's lines and cuts a log's tail back to whole runs. RunLogLine escapes and
 * bounds any text and adds CR LF. RunStartText, RunOutcomeText and StoodAsideText build the first,
 * last and stood-aside lines without a line end. BeginsRun recognizes a run's first line, and
 * KeepNewestRuns relies on it to find where runs start.
 */
#include "diagnosis/run_log_text.h"

#include <vector>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndLength = 2;
constexpr char kCutMark[] = "...";
constexpr size_t kCutMarkLength = 3;

// One byte as the log writes it.
std::string Shown(unsigned char byte)
{
    // Only 0x20 through 0x7E stand as themselves. CR, LF and any byte from 0x80 up become four
    // bytes of \xNN in uppercase hex.
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, static_cast<char>(byte));
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

}  // namespace

std::string RunLogLine(const std::string& text)
{
    // Room before CR LF is 1022 bytes. Exactly 1022 printable bytes fit uncut. With 1023, the last
    // byte fails the check and cutAt sits at 1019, so the line becomes 1019 bytes, "..." and CR
    // LF, 1024 in all.
    const size_t room = kRunLogLineMost - kLineEndLength;
    std::string line;
    // The longest prefix of whole bytes that still leaves room for the cut
    // mark: an escape is never cut in two.
    size_t cutAt = 0;
    for (const char c : text) {
        const std::string shown = Shown(static_cast<unsigned char>(c));
        if (line.size() + shown.size() > room) {
            line.resize(cutAt);
            line += kCutMark;
            break;
        }
        line += shown;
        if (line.size() + kCutMarkLength <= room)
            cutAt = line.size();
    }
    return line + kLineEnd;
}

std::string RunStartText(const UtcTime& now, const char* program, const char* version, uint32_t processId,
                         const std::string& installed)
{
    return WriteUtcTime(now) + " " + program + " " + version + ", pid " + std::to_string(processId) +
           ", installed " + (installed.empty() ? std::string("(none)") : installed);
}

std::string RunOutcomeText(const char* program, const char* outcome, int exitCode)
{
    return std::string(program) + ": outcome " + outcome + ", exit code " + std::to_string(exitCode);
}

std::string StoodAsideText(const std::string& diagnosisLine, const UtcTime& now, uint32_t processId, int exitCode)
{
    return diagnosisLine + "; stood aside at " + WriteUtcTime(now) + ", pid " + std::to_string(processId) +
           ", exit code " + std::to_string(exitCode);
}

bool BeginsRun(const char* text, size_t length)
{
    UtcTime time;
    return length > kUtcTimeTextLength && ParseUtcTime(text, kUtcTimeTextLength, time) &&
           text[kUtcTimeTextLength] == ' ';
}

std::string KeepNewestRuns(const std::string& text, bool fromLineStart, size_t budget)
{
    // Only bytes up to the last LF count. Without an LF no line is whole, so nothing is kept.
    const size_t lastLineEnd = text.rfind('\n');
    if (lastLineEnd == std::string::npos)
        return std::string();
    const size_t end = lastLineEnd + 1;
    size_t at = 0;
    if (!fromLineStart)
        at = text.find('\n') + 1;
    std::vector<size_t> runStarts;
    while (at < end) {
        const size_t lineEnd = text.find('\n', at);
        if (BeginsRun(text.data() + at, lineEnd - at))
            runStarts.push_back(at);
        at = lineEnd + 1;
    }
    size_t keepFrom = end;
    // Walks run starts newest first and stops at the first run whose span to end exceeds budget.
    // If even the newest run is too big, keepFrom stays at end and the result is empty.
    for (auto start = runStarts.rbegin(); start != runStarts.rend() && end - *start <= budget; ++start)
        keepFrom = *start;
    return text.substr(keepFrom, end - keepFrom);
}
