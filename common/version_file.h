#pragma once
// Bin\launcherVersion.txt, the installed launcher's version: recorded by
// Renewer once Installer has the package, and put back by Installer when the
// package did not run.
#include "diagnosis/failure.h"

#include <string>

// Replaces the file's content with `version` in text mode, no line end
// added, waiting out another program's hold on it. Written in place, as it
// always was: a write cut short leaves a version that differs from the
// record's, which only makes the next run update again, and a file that may
// be written is all it needs (no new file in Bin). FileNotCreated or
// FileNotWritten, a = Win32 error.
Failure WriteVersionFile(const std::string& version);
