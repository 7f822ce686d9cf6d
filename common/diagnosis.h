#pragma once
#include "failure.h"

// Writes one line of English diagnosis, "<program>: <stage>: <reason>: <what
// happened>", with OutputDebugStringA: a publisher sees it in a debugger or
// DebugView on Windows, and under Wine with WINEDEBUG=+debugstr. The player's
// console never shows it.
void WriteDiagnosis(const char* program, const char* stage, const Failure& failure);
