// Names a server keeps as the record gives them.
#include "package/kept_name.h"

#include <gtest/gtest.h>

namespace {

TEST(KeptName, RefusesWhatWindowsDropsOrTakesForADevice)
{
    for (const char* kept : {"1.0.4", "setup.exe", "console.exe", "CONSOLE", "nul2", "COM10", "LPT0", "com", "a.con",
                             "1.0.4-beta", ".hidden"})
        EXPECT_FALSE(CheckKeptName(kept).failed()) << kept;
    // (name, why it is refused, the device the explanation must name)
    const struct {
        const char* name;
        Reason reason;
        const char* device;
    } refused[] = {
        {"1.0.4.", Reason::NameEndsInDot, ""},     {"1.0.4 ", Reason::NameEndsInBlank, ""},
        {"setup.exe.", Reason::NameEndsInDot, ""}, {"CON", Reason::NameIsDevice, "CON"},
        {"nul.exe", Reason::NameIsDevice, "NUL"},  {"com1", Reason::NameIsDevice, "COM1"},
        {"Lpt9.tar.gz", Reason::NameIsDevice, "LPT9"}, {"aux .txt", Reason::NameIsDevice, "AUX"},
        {"PRN", Reason::NameIsDevice, "PRN"},
    };
    for (const auto& row : refused) {
        const Failure failure = CheckKeptName(row.name);
        EXPECT_EQ(ReasonName(failure.reason), std::string(ReasonName(row.reason))) << row.name;
        if (row.reason == Reason::NameIsDevice) {
            EXPECT_NE(ExplainFailure(failure).find(std::string("device name ") + row.device + " "), std::string::npos)
                << ExplainFailure(failure);
        }
    }
}

TEST(KeptName, LooksAtEveryNameOfAPath)
{
    for (const char* kept : {"/launcher/1.0.4/setup.exe", "/a.exe", "https://cdn.example.com/x/setup.exe",
                             "https://con.example.com/setup.exe", "/get?file=nul.exe", "/launcher/./setup.exe",
                             "/x/../setup.exe", "http://host"})
    {
        std::string name;
        EXPECT_FALSE(CheckKeptPath(kept, name).failed()) << kept;
    }
    // (path, the name at fault, why)
    const struct {
        const char* path;
        const char* name;
        Reason reason;
    } refused[] = {
        {"/launcher/1.0.4./setup.exe", "1.0.4.", Reason::NameEndsInDot},
        {"/launcher/1.0.4/nul.exe", "nul.exe", Reason::NameIsDevice},
        {"/CON/setup.exe", "CON", Reason::NameIsDevice},
        {"https://cdn.example.com/com1/setup.exe", "com1", Reason::NameIsDevice},
        {"/setup.exe ?x", "setup.exe ", Reason::NameEndsInBlank},
        {"/a/setup.exe.#top", "setup.exe.", Reason::NameEndsInDot},
    };
    for (const auto& row : refused) {
        std::string name;
        const Failure failure = CheckKeptPath(row.path, name);
        EXPECT_EQ(ReasonName(failure.reason), std::string(ReasonName(row.reason))) << row.path;
        EXPECT_EQ(name, row.name) << row.path;
    }
}

}  // namespace
