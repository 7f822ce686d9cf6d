#pragma once
// The lines of the run log, Bin\renewer.log, and how it is cut back to its
// newest runs. Bytes in, bytes out: common/run_log.h keeps the file.
#include "text/utc_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

/* The run log: what each run of Renewer and Installer did, for a player to
   send to support. Printable ASCII (so UTF-8 too), each line ended by CR LF.
   A run appends, as it goes:
       2026-12-14T10:22:03Z renewer 1.0.0, pid 1234, installed 1.0.3
       renewer: record from http://127.0.0.1:8080/remoteLauncherVersion.config
       renewer: reply: http-status: the server answered status 404
       renewer: outcome http-status, exit code 1
   its first line (the UTC time, the program and its version, its process
   number, what launcherVersion.txt held), then every diagnosis line it
   writes, exactly as the debug output gets it, with notes of the log's own
   between them ("<program>: record from ...", "<program>: package ..."), and
   its last line: the outcome (a reason's name, or current or updated) and
   the exit code. A run's first line is the only line that begins with a UTC
   time and a blank: a run is the lines from one such line to the next, and
   the log is cut back by whole runs. A program that stands aside for another
   appends one line only, into the run at work:
       renewer: lock: renewer-running: another Renewer is at work in this game folder; stood aside at 2026-12-14T10:22:05Z, pid 1240, exit code 1
   Lines of two programs interleave where they run at once (Renewer and the
   Installer it hands over to, or a copy that stands aside): each line names
   its program and is written whole in one write.
   A byte that is not printable ASCII is written \xNN, so no value (a version
   read from a file) can break a line or pass for a run's first line; a line
   holds at most kRunLogLineMost bytes with its CR LF, and a longer one is
   cut, ending in "...". */

// The most bytes one line takes, its CR LF included.
constexpr size_t kRunLogLineMost = 1024;
// No line is appended that would make the log larger than this.
constexpr uint64_t kRunLogMost = 256u << 10;
// A run that holds the game folder and finds the log larger than this cuts
// it back first to its newest whole runs within kRunLogKeptByTrim.
constexpr uint64_t kRunLogTrimAbove = 192u << 10;
constexpr size_t kRunLogKeptByTrim = 64u << 10;

// `text` as one line of the log: escaped, bounded, with its CR LF.
std::string RunLogLine(const std::string& text);

// A run's first line, without its line end. An empty `installed` (no
// version file) is written "(none)".
std::string RunStartText(const UtcTime& now, const char* program, const char* version, uint32_t processId,
                         const std::string& installed);

// A run's last line, without its line end: "<program>: outcome <outcome>,
// exit code N".
std::string RunOutcomeText(const char* program, const char* outcome, int exitCode);

// The one line of a program that stood aside: its diagnosis line, then when,
// its process number and exit code.
std::string StoodAsideText(const std::string& diagnosisLine, const UtcTime& now, uint32_t processId, int exitCode);

// True when the line text[0, length) is a run's first line.
bool BeginsRun(const char* text, size_t length);

// The newest whole runs of a log that fit in `budget` bytes, oldest first,
// from `text`, the log's last bytes. `fromLineStart` when `text` begins
// where a line begins (it is the whole log, or the byte before it ended a
// line); otherwise its first line is a part of one and never counts. A last
// line without its line end was cut short and is left out, so what is kept
// ends at a line end and the next run's first line begins a line. Lines
// before the first run's first line belong to no whole run and are left
// out; so is a newest run that alone is larger than `budget`.
std::string KeepNewestRuns(const std::string& text, bool fromLineStart, size_t budget);
