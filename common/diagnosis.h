#pragma once
#include "diagnosis/diagnosis_line.h"
#include "diagnosis/failure.h"

#include <string>

// Writes one line of English diagnosis, "<program>: <group>: <reason>: <what
// happened>" (the program as kProgramName names it), with
// OutputDebugStringA: a publisher sees it in a debugger or DebugView on
// Windows, and under Wine with WINEDEBUG=+debugstr. The player's console
// never shows it.
void WriteDiagnosis(const Failure& failure);
// The same for a line diagnosis_line.h makes in one of its other forms, for
// kProgramName.
void WriteDiagnosisLine(const std::string& line);
