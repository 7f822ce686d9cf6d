#pragma once

#include <functional>

// Runs `operation` on the game folder's file `file` (true on success; on
// failure the Win32 error in GetLastError) and tries it again while its
// failure may be another program's passing hold on the file (see
// file_hold.h), up to the bound. When it succeeds after waiting, writes the
// diagnosis line "<program>: file: waited N ms for <file>", so support can
// see it happened. On failure the last error is GetLastError's again.
bool RunWhileHeld(const char* program, const char* file, const std::function<bool()>& operation);

// Deletes the game folder's file `file`, waiting out a hold as above; a file
// that is not there counts as deleted.
bool DeleteHeldFile(const char* program, const char* file);
