#include "diagnosis.h"

#include <windows.h>

#include <string>

void WriteDiagnosis(const char* program, const std::string& stageText, const Failure& failure)
{
    const std::string line = std::string(program) + ": " + stageText + ": " + DescribeFailure(failure) + "\n";
    OutputDebugStringA(line.c_str());
}

void WriteDiagnosis(const char* program, Stage stage, const Failure& failure)
{
    WriteDiagnosis(program, std::string(StageName(stage)), failure);
}
