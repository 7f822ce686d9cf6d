#pragma once
#include <string>

// Small files as bytes, through handles that no child process inherits.
// (The C runtime's streams make inheritable handles: under Wine the console
// host that AllocConsole starts, on the console's own thread, could inherit
// one opened at that moment and hold the file open for the run's life, so
// that it could not be deleted or replaced.) Raw bytes let each caller apply
// its own rules (text mode, a note's format) the same way whichever C
// runtime the program was built with. Every file is opened sharing reading
// and writing with other programs.

// The whole file; false when it does not open or cannot be read.
bool ReadWholeFile(const char* path, std::string& content);

// Replaces the file's content with `content`, creating it when missing;
// false when it cannot be opened or written.
bool WriteWholeFile(const char* path, const std::string& content);

// Replaces the file's content with `content` through `temporaryPath`: the
// bytes are written and flushed there, and then take the file's name, so a
// crash or a full disk leaves the old content or the new, never a part.
// False, with the Win32 error as the last error, when any step fails.
bool ReplaceWholeFile(const char* path, const char* temporaryPath, const std::string& content);

// True when the file exists and opens for reading.
bool FileOpensForReading(const char* path);
