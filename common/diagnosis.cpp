#include "diagnosis.h"

#include <windows.h>

#include <string>

void WriteDiagnosis(const char* program, const char* stage, const Failure& failure)
{
    const std::string line = std::string(program) + ": " + stage + ": " + DescribeFailure(failure) + "\n";
    OutputDebugStringA(line.c_str());
}
