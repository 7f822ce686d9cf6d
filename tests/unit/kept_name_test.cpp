// Names a server keeps as the record gives them.
#include "kept_name.h"

#include <gtest/gtest.h>

namespace {

TEST(KeptName, RefusesWhatWindowsDropsOrTakesForADevice)
{
    for (const char* kept : {"1.0.4", "setup.exe", "console.exe", "CONSOLE", "nul2", "COM10", "LPT0", "com", "a.con",
                             "1.0.4-beta", ".hidden"})
        EXPECT_EQ(KeptNameProblem("the name", kept), "") << kept;
    // (name, a word the problem must say)
    const std::pair<const char*, const char*> refused[] = {
        {"1.0.4.", "ends in a dot"},  {"1.0.4 ", "ends in a blank"}, {"setup.exe.", "ends in a dot"},
        {"CON", "device name CON"},   {"nul.exe", "device name NUL"}, {"com1", "device name COM1"},
        {"Lpt9.tar.gz", "device name LPT9"}, {"aux .txt", "device name AUX"}, {"PRN", "device name PRN"},
    };
    for (const auto& row : refused) {
        const std::string problem = KeptNameProblem("the version", row.first);
        EXPECT_NE(problem.find(std::string("the version \"") + row.first + "\""), std::string::npos) << problem;
        EXPECT_NE(problem.find(row.second), std::string::npos) << problem;
    }
}

TEST(KeptName, LooksAtEveryNameOfAPath)
{
    for (const char* kept : {"/launcher/1.0.4/setup.exe", "/a.exe", "https://cdn.example.com/x/setup.exe",
                             "https://con.example.com/setup.exe", "/get?file=nul.exe", "/launcher/./setup.exe",
                             "/x/../setup.exe", "http://host"})
        EXPECT_EQ(KeptPathProblem(kept), "") << kept;
    // (path, the name at fault, a word the problem must say)
    const struct {
        const char* path;
        const char* name;
        const char* says;
    } refused[] = {
        {"/launcher/1.0.4./setup.exe", "1.0.4.", "ends in a dot"},
        {"/launcher/1.0.4/nul.exe", "nul.exe", "device name NUL"},
        {"/CON/setup.exe", "CON", "device name CON"},
        {"https://cdn.example.com/com1/setup.exe", "com1", "device name COM1"},
        {"/setup.exe ?x", "setup.exe ", "ends in a blank"},
        {"/a/setup.exe.#top", "setup.exe.", "ends in a dot"},
    };
    for (const auto& row : refused) {
        const std::string problem = KeptPathProblem(row.path);
        EXPECT_NE(problem.find(std::string("the name \"") + row.name + "\""), std::string::npos) << problem;
        EXPECT_NE(problem.find(row.says), std::string::npos) << problem;
    }
}

}  // namespace
