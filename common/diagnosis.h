#pragma once
#include "diagnosis/diagnosis_stage.h"
#include "diagnosis/failure.h"

#include <string>

// Writes one line of English diagnosis, "<program>: <stage>: <reason>: <what
// happened>" (the program as kProgramName names it), with
// OutputDebugStringA: a publisher sees it in a debugger or DebugView on
// Windows, and under Wine with WINEDEBUG=+debugstr. The player's console
// never shows it.
void WriteDiagnosis(Stage stage, const Failure& failure);
// The same with a stage and its note, as AttemptStage or PiecedStage make it.
void WriteDiagnosis(const std::string& stageText, const Failure& failure);
