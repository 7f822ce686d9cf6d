#pragma once
#include <map>
#include <string>
#include <vector>

// One command as the tool was called: its name, its plain arguments and its
// "--name value" options; a flag given ("--name" alone) is an option with an
// empty value. An option the command lets repeat keeps its first value in
// `options` and every value, in the order given, in `repeated`.
struct Invocation {
    std::wstring command;
    std::vector<std::wstring> arguments;
    std::map<std::wstring, std::wstring> options;
    std::map<std::wstring, std::vector<std::wstring>> repeated;
};

// What a command takes.
struct CommandShape {
    const wchar_t* name;
    size_t fewestArguments;
    size_t mostArguments;
    std::vector<std::wstring> requiredOptions;
    std::vector<std::wstring> optionalOptions;
    std::vector<std::wstring> flags;       // options without a value
    std::vector<std::wstring> repeatable;  // options that may be given more than once
};

// Reads argv[1..argc) against the shapes. Returns an English problem, or an
// empty text when the command line fits one shape; the tool exits with 2 on a
// problem.
std::string ParseInvocation(int argc, wchar_t** argv, const std::vector<CommandShape>& shapes,
                            Invocation& invocation);
