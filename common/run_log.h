#pragma once
// The run log's file, Bin\renewer.log (its lines: diagnosis/run_log_text.h).
// Only diagnosis.cpp writes it. Every program appends: a handle with
// FILE_APPEND_DATA alone puts each write at the file's end, so programs
// appending at once never write over each other's lines. Only a program that
// holds the game folder cuts it back, and it does so before it opens it.
// Handles share reading and writing, not deleting: a cut (a rename over the
// file) fails while another program has it open, rather than leave that
// program writing into a file that no longer has a name.
#include "diagnosis/failure.h"
#include "win32_holders.h"

#include <string>

// When the log is larger than kRunLogTrimAbove, replaces it with its newest
// whole runs within kRunLogKeptByTrim, through a temporary file and a rename
// (ReplaceSmallFile); only its last bytes are read. LogNotTrimmed with the
// Win32 error.
Failure TrimRunLogFile();

// Opens the log for appending, creating it when missing. `endsWithLineEnd`
// is false when it holds bytes whose last is not a line end (a write cut
// short, or an editor's save): the next line must begin one of its own.
// LogUnwritable with the Win32 error.
Failure OpenRunLogFile(ScopedHandle& log, bool& endsWithLineEnd);

// Appends `bytes` (whole lines) in one write; appends nothing when the log
// would grow past kRunLogMost. Programs appending at once may each add one
// line past it. LogUnwritable with the Win32 error.
Failure AppendToRunLogFile(HANDLE log, const std::string& bytes);
