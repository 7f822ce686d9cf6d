#include "diagnosis.h"

#include "diagnosis/run_log_text.h"
#include "program_name.h"
#include "renewer_version.h"
#include "run_log.h"
#include "utc_clock.h"
#include "win32_holders.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace {

struct RunLogState {
    std::mutex guard;
    ScopedHandle file;             // open from the run's first line to its last
    bool failureWritten = false;   // the log failed and its diagnosis line is written
    bool ended = false;
    std::string outcome = "(none noted)";
};

RunLogState& RunLog()
{
    static RunLogState state;
    return state;
}

void WriteDebugLine(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

// The one diagnosis line a run spends on its log, to the debug output alone;
// the log is left alone from then on.
void GiveUpOnLog(RunLogState& log, const Failure& failure)
{
    log.file.reset();
    if (log.failureWritten)
        return;
    log.failureWritten = true;
    WriteDebugLine(DiagnosisLine(kProgramName, failure));
}

// Appends `text` as a line, after a line end when the log's last line lacks one.
void AppendLine(RunLogState& log, const std::string& text, bool endsWithLineEnd = true)
{
    if (!log.file.valid())
        return;
    const std::string bytes = (endsWithLineEnd ? std::string() : std::string("\r\n")) + RunLogLine(text);
    const Failure failure = AppendToRunLogFile(log.file.get(), bytes);
    if (failure.failed())
        GiveUpOnLog(log, failure);
}

}  // namespace

void WriteDiagnosisLine(const std::string& line)
{
    // The log first: should it fail on this line (a full disk), its own line
    // comes before, and the run's reason stays the last line written.
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        AppendLine(log, line);
    } catch (...) {
        // never in the way
    }
    WriteDebugLine(line);
}

void WriteDiagnosis(const Failure& failure)
{
    WriteDiagnosisLine(DiagnosisLine(kProgramName, failure));
}

void BeginRunLog(bool holdsFolder, const std::string& installedVersion)
{
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        if (holdsFolder) {
            const Failure trimmed = TrimRunLogFile();
            if (trimmed.failed())
                GiveUpOnLog(log, trimmed);  // appended to all the same: it stays bounded
        }
        bool endsWithLineEnd = true;
        const Failure opened = OpenRunLogFile(log.file, endsWithLineEnd);
        if (opened.failed()) {
            GiveUpOnLog(log, opened);
            return;
        }
        AppendLine(log,
                   RunStartText(CurrentUtcTime(), kProgramName, RENEWER_VERSION_TEXT,
                                static_cast<uint32_t>(GetCurrentProcessId()), installedVersion),
                   endsWithLineEnd);
    } catch (...) {
    }
}

void WriteRunLogNote(const std::string& note)
{
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        AppendLine(log, std::string(kProgramName) + ": " + note);
    } catch (...) {
    }
}

void NoteRunOutcome(const char* outcome)
{
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        log.outcome = outcome;
    } catch (...) {
    }
}

void EndRunLog(int exitCode)
{
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        if (log.ended)
            return;
        log.ended = true;
        AppendLine(log, RunOutcomeText(kProgramName, log.outcome.c_str(), exitCode));
        log.file.reset();
    } catch (...) {
    }
}

void WriteStandingAside(const Failure& failure, int exitCode)
{
    const std::string line = DiagnosisLine(kProgramName, failure);
    WriteDebugLine(line);
    try {
        RunLogState& log = RunLog();
        const std::lock_guard<std::mutex> hold(log.guard);
        bool endsWithLineEnd = true;
        const Failure opened = OpenRunLogFile(log.file, endsWithLineEnd);
        if (opened.failed()) {
            GiveUpOnLog(log, opened);
            return;
        }
        AppendLine(log, StoodAsideText(line, CurrentUtcTime(), static_cast<uint32_t>(GetCurrentProcessId()), exitCode),
                   endsWithLineEnd);
        log.ended = true;
        log.file.reset();
    } catch (...) {
    }
}
