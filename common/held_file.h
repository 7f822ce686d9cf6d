#pragma once
#include "diagnosis/failure.h"

#include <functional>

// Runs `operation` on the game folder's file `file` and tries it again while
// its failure may be another program's passing hold on the file (see
// file_hold.h), up to the bound. `operation` reports a failure with the Win32
// error as its a, as the small-file calls do. When it succeeds after
// waiting, writes the diagnosis line "<program>: file: waited N ms for
// <file>", so support can see it happened. Returns the last try's result.
Failure RunWhileHeld(const char* file, const std::function<Failure()>& operation);

// Deletes the game folder's file `file`, waiting out a hold as above; a file
// that is not there counts as deleted. FileNotDeleted, a = Win32 error.
Failure DeleteHeldFile(const char* file);
