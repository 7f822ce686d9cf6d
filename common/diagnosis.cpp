#include "diagnosis.h"

#include <windows.h>

#include <string>

void WriteDiagnosisLine(const std::string& line)
{
    OutputDebugStringA((line + "\n").c_str());
}

void WriteDiagnosis(const char* program, const Failure& failure)
{
    WriteDiagnosisLine(DiagnosisLine(program, failure));
}
