#pragma once
// Small files (config.dat, the version, notes, keys, records) read and
// written whole, for Renewer, Installer and the publisher alike, through
// handles that no child process inherits. (The C runtime's streams make
// inheritable handles: under Wine the console host that AllocConsole starts,
// on the console's own thread, could inherit one opened at that moment and
// hold the file open for the run's life, so that it could not be deleted or
// replaced.) Raw bytes let each caller apply its own rules (text mode, a
// note's format) the same way whichever C runtime the program was built
// with. Every file is opened sharing reading and writing with other
// programs: the launcher may read the game folder's files at any time.
//
// A failure carries the Win32 error as its a, so a caller that waits out
// another program's hold (held_file.h) can judge it.
#include "diagnosis/failure.h"
#include "io/io_sizes.h"

#include <windows.h>

#include <cstddef>
#include <string>

// The whole file. FileUnreadable (a = Win32 error) or FileTooLarge
// (a = its size, b = kSmallFileMost).
Failure ReadSmallFile(const char* path, std::string& bytes);
Failure ReadSmallFile(const wchar_t* path, std::string& bytes);

// Replaces the file's content in place, creating it when missing.
// FileNotCreated or FileNotWritten, a = Win32 error.
Failure WriteSmallFile(const char* path, const std::string& bytes);

// Replaces the file's content through a temporary file beside it (see
// io/temporary_name.h): the bytes are written and flushed there and then
// take the file's name, so a crash or a full disk leaves the old content or
// the new, never a part. FileNotCreated, FileNotWritten or FileNotRenamed;
// the temporary file is removed again.
Failure ReplaceSmallFile(const std::string& path, const std::string& bytes);
Failure ReplaceSmallFile(const std::wstring& path, const std::string& bytes);

// Writes `length` bytes to the open `file`, at most kMostPerCall a call;
// `written` counts those that reached it, a failure too. `reason`, a = Win32
// error, names a failure.
Failure WriteBytes(HANDLE file, const char* data, size_t length, Reason reason, size_t& written);

// True when the file exists and opens for reading.
bool FileOpensForReading(const char* path);
