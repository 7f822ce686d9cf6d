#include "diagnosis.h"

#include "program_name.h"

#include <windows.h>

#include <string>

void WriteDiagnosisLine(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

void WriteDiagnosis(const Failure& failure)
{
    WriteDiagnosisLine(DiagnosisLine(kProgramName, failure));
}
