#pragma once
#include "diagnosis/diagnosis_line.h"
#include "diagnosis/failure.h"

#include <string>

// Writes one line of English diagnosis, "<program>: <group>: <reason>: <what
// happened>" (the program as kProgramName names it), with
// OutputDebugStringA: a publisher sees it in a debugger or DebugView on
// Windows, and under Wine with WINEDEBUG=+debugstr. The player's console
// never shows it. While this run's log is open, the line goes there too.
void WriteDiagnosis(const Failure& failure);
// The same for a line diagnosis_line.h makes in one of its other forms, for
// kProgramName.
void WriteDiagnosisLine(const std::string& line);

// The run log, Bin\renewer.log, what a player sends to support (its lines:
// diagnosis/run_log_text.h). It is never in the way of the run: a log that
// cannot be opened, cut back or written costs the run one diagnosis line
// (log-unwritable or log-not-trimmed) and nothing else, no wait and no other
// outcome; after that the run writes nothing more to it. Nothing is thrown.
//
// Opens the log once for this run and writes the run's first line, with
// `installedVersion` as launcherVersion.txt holds it. `holdsFolder` when this
// program holds the game folder alone: it first cuts back a log that has
// grown too large, which nobody else writes to just then.
void BeginRunLog(bool holdsFolder, const std::string& installedVersion);
// A line of the log's own, "<program>: <note>": where the record came from,
// the package's start and end. The debug output does not get it.
void WriteRunLogNote(const std::string& note);
// What the run's last line names as its outcome: the reason's name of the
// failure that ends the run, or "current" or "updated".
void NoteRunOutcome(const char* outcome);
// Writes the run's last line, the outcome noted and `exitCode`, and closes
// the log. Only the first call writes: a run ends its log as soon as its
// outcome is certain, so that its lines come before those of the Installer
// it hands over to.
void EndRunLog(int exitCode);

// A program that leaves the folder to another copy at work: writes the
// diagnosis line as WriteDiagnosis does, and appends it to the log as the
// one line of this run, with the time, process number and `exitCode`.
void WriteStandingAside(const Failure& failure, int exitCode);
