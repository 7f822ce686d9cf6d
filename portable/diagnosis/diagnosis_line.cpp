/*
 * Builds each diagnosis line by joining the program, a stage label and the failure's description
 * with ": ". The label is the reason's group word, extended with an attempt number, a place or
 * "pieced"; WaitedLine instead fixes the group to file and reports a wait rather than a failure.
 */
#include "diagnosis/diagnosis_line.h"

namespace {

std::string Line(const char* program, const std::string& stage, const std::string& what)
{
    return std::string(program) + ": " + stage + ": " + what;
}

// A reason outside the table gets GroupOf's None, so its line names the stage "none".
std::string GroupWord(const Failure& failure)
{
    return GroupName(GroupOf(failure.reason));
}

}  // namespace

std::string DiagnosisLine(const char* program, const Failure& failure)
{
    return Line(program, GroupWord(failure), DescribeFailure(failure));
}

std::string AttemptLine(const char* program, int number, const Failure& failure)
{
    return Line(program, GroupWord(failure) + " attempt " + std::to_string(number), DescribeFailure(failure));
}

std::string AttemptLine(const char* program, int number, const Failure& failure, const std::string& place)
{
    return Line(program, GroupWord(failure) + " attempt " + std::to_string(number) + " at " + place,
                DescribeFailure(failure));
}

std::string PiecedLine(const char* program, const Failure& failure)
{
    return Line(program, GroupWord(failure) + " pieced", DescribeFailure(failure));
}

std::string WaitedLine(const char* program, uint64_t waitedMs, const char* file)
{
    return Line(program, GroupName(ReasonGroup::File), "waited " + std::to_string(waitedMs) + " ms for " + file);
}
