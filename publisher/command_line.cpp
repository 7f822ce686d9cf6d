/*
 * Matches a command line against a list of command shapes. argv[1] picks the shape by name. Each
 * later argument is a plain argument unless it is an option, and every option is checked against
 * the shape's lists. After the loop, required options and the argument count are checked. Any
 * problem returns an English message and leaves the caller's Invocation as it was, since only a
 * full match copies the parsed result over it.
 */
#include "command_line.h"

#include "tool_io.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsOption(const std::wstring& argument)
{
    // It must be longer than two characters, so a bare "--" stays a plain argument.
    return argument.size() > 2 && argument.compare(0, 2, L"--") == 0;
}

}  // namespace

std::string ParseInvocation(int argc, wchar_t** argv, const std::vector<CommandShape>& shapes, Invocation& invocation)
{
    if (argc < 2)
        return "no command given";
    const std::wstring command = argv[1];
    const auto shape = std::find_if(shapes.begin(), shapes.end(),
                                    [&command](const CommandShape& s) { return command == s.name; });
    if (shape == shapes.end())
        return "there is no command \"" + Utf8(command) + "\"";
    Invocation parsed;
    parsed.command = command;
    for (int i = 2; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (!IsOption(argument)) {
            parsed.arguments.push_back(argument);
            continue;
        }
        const bool flag = Contains(shape->flags, argument);
        if (!flag && !Contains(shape->requiredOptions, argument) && !Contains(shape->optionalOptions, argument))
            return Utf8(command) + " takes no option " + Utf8(argument);
        const bool repeatable = Contains(shape->repeatable, argument);
        // A flag is never repeatable in practice, because its second use finds the key already
        // present.
        if (parsed.options.count(argument) != 0 && !repeatable)
            return Utf8(argument) + " is given twice";
        if (flag) {
            parsed.options[argument] = std::wstring();
            continue;
        }
        // The value is always the next argv entry, even when that entry itself begins with "--".
        if (i + 1 >= argc)
            return Utf8(argument) + " needs a value";
        const std::wstring value = argv[++i];
        // emplace never overwrites, so a repeatable option keeps its first value here. For
        // example, "--record-url a --record-url b" gives options a and repeated [a, b].
        parsed.options.emplace(argument, value);
        if (repeatable)
            parsed.repeated[argument].push_back(value);
    }
    for (const std::wstring& required : shape->requiredOptions) {
        if (parsed.options.count(required) == 0)
            return Utf8(command) + " needs " + Utf8(required);
    }
    if (parsed.arguments.size() < shape->fewestArguments || parsed.arguments.size() > shape->mostArguments)
        return Utf8(command) + " is not given the files it takes";
    // This is the only write to `invocation`, reached after every check has passed.
    invocation = parsed;
    return std::string();
}
