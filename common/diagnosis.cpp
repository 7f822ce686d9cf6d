#include "diagnosis.h"

#include "program_name.h"

#include <windows.h>

#include <string>

void WriteDiagnosis(const std::string& stageText, const Failure& failure)
{
    const std::string line = std::string(kProgramName) + ": " + stageText + ": " + DescribeFailure(failure) + "\n";
    OutputDebugStringA(line.c_str());
}

void WriteDiagnosis(Stage stage, const Failure& failure)
{
    WriteDiagnosis(std::string(StageName(stage)), failure);
}
