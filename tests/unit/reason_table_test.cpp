#include "diagnosis/diagnosis_stage.h"
#include "diagnosis/failure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

Reason ReasonAt(size_t index)
{
    return static_cast<Reason>(index);
}

std::string ReadmeRow(Reason reason)
{
    return std::string("| `") + ReasonName(reason) + "` | " + GroupName(GroupOf(reason)) + " | " + ReasonNumbers(reason) + " |";
}

// The rows of the README's table of reasons, in their order.
std::vector<std::string> ReadmeReasonRows()
{
    std::ifstream file(RENEWER_README);
    std::vector<std::string> rows;
    std::string line;
    bool inTable = false;
    while (std::getline(file, line)) {
        if (line == "| reason | group | a and b |") {
            inTable = true;
            continue;
        }
        if (inTable && line.rfind("| `", 0) == 0)
            rows.push_back(line);
        else if (inTable && line.rfind("|---", 0) != 0)
            break;
    }
    return rows;
}

}  // namespace

TEST(ReasonTable, EveryReasonHasOneNameAndItsOwnExplanation)
{
    std::set<std::string> names;
    for (size_t i = 0; i < kReasonCount; ++i) {
        const Reason reason = ReasonAt(i);
        const std::string name = ReasonName(reason);
        SCOPED_TRACE(name);
        EXPECT_NE(name, "unknown");
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos);
        EXPECT_TRUE(names.insert(name).second) << "a second reason named " << name;
        const std::string explained = ExplainFailure(Fail(reason, 7, 9));
        EXPECT_NE(explained, "unknown");
        EXPECT_EQ(DescribeFailure(Fail(reason, 7, 9)), name + ": " + explained);
        // The numbers' meaning names the numbers the explanation shows.
        const std::string numbers = ReasonNumbers(reason);
        if (numbers.rfind("a = ", 0) == 0) {
            EXPECT_NE(ExplainFailure(Fail(reason, 1, 9)), ExplainFailure(Fail(reason, 2, 9)))
                << "a is said to matter but is not shown";
        }
    }
}

TEST(ReasonTable, ReasonsAreGroupedInTheOrderTheWorkMeetsThem)
{
    for (size_t i = 1; i < kReasonCount; ++i) {
        SCOPED_TRACE(ReasonName(ReasonAt(i)));
        EXPECT_GE(static_cast<int>(GroupOf(ReasonAt(i))), static_cast<int>(GroupOf(ReasonAt(i - 1))))
            << "a reason stands apart from its group";
    }
}

TEST(ReasonTable, TheReadmeListsEveryReasonAsTheTableHasIt)
{
    const std::vector<std::string> rows = ReadmeReasonRows();
    ASSERT_FALSE(rows.empty()) << "no table of reasons in " << RENEWER_README;
    std::vector<std::string> wanted;
    for (size_t i = 1; i < kReasonCount; ++i)
        wanted.push_back(ReadmeRow(ReasonAt(i)));
    std::ostringstream expected;
    for (const std::string& row : wanted)
        expected << row << "\n";
    EXPECT_EQ(rows, wanted) << "the README's table of reasons should read:\n" << expected.str();
}

TEST(DiagnosisStages, TheReadmeNamesEveryStageInItsOrder)
{
    std::ifstream file(RENEWER_README);
    std::string readme;
    for (std::string word; file >> word;)
        readme += word + " ";
    std::string list;
#define RENEWER_STAGE_WORD(name, word) list += std::string(list.empty() ? "" : ", ") + "`" + word + "`";
    RENEWER_STAGES(RENEWER_STAGE_WORD)
#undef RENEWER_STAGE_WORD
    EXPECT_NE(readme.find("The line names the stage (" + list + ")"), std::string::npos)
        << "the README should name the stages as (" << list << ")";
    // The noted forms, as the README shows them.
    EXPECT_NE(readme.find("`" + AttemptStage(Stage::Config, 1) + "`"), std::string::npos);
    EXPECT_NE(readme.find("`" + PiecedStage(Stage::Package) + "`"), std::string::npos);
}
