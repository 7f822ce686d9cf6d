/*
 * Checks names that a release puts on a server's disk. KeptNameProblem first rejects a trailing
 * dot or blank, then asks DeviceNamed whether Windows would take the name for a device.
 * KeptPathProblem cuts a record URL's path at its slashes and hands each real name to
 * KeptNameProblem. It returns the first problem found, with the path added to it. An empty string
 * means that no name has a problem.
 */
#include "kept_name.h"

#include "ascii.h"

#include <cstring>

namespace {

// In lower case, as EqualsIgnoringCase compares.
const char* const kDeviceNames[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                    "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                    "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

// The device `name` stands for, or nullptr. Windows reads the part before
// the first dot, without trailing blanks: "nul.exe", "Com1.tar.gz" and
// "aux .txt" are devices too.
const char* DeviceNamed(const std::string& name)
{
    // Only the part before the first dot is compared: "com1.tar.gz" gives a length of 4.
    size_t baseLength = name.find('.');
    if (baseLength == std::string::npos)
        baseLength = name.size();
    // "aux .txt" gives 4 at its dot and is trimmed to 3, so it matches "aux".
    while (baseLength > 0 && name[baseLength - 1] == ' ')
        --baseLength;
    for (const char* device : kDeviceNames) {
        if (EqualsIgnoringCase(name.data(), baseLength, device))
            return device;
    }
    return nullptr;
}

}  // namespace

std::string KeptNameProblem(const std::string& what, const std::string& name)
{
    const std::string quoted = what + " \"" + name + "\"";
    // This check runs before the device check, so "nul." is reported for its dot, not as a device.
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
        return quoted + " ends in a " + (name.back() == '.' ? "dot" : "blank") +
               ", which Windows drops from file and folder names: a server given the files would not have the "
               "name the record gives";
    const char* device = DeviceNamed(name);
    if (device == nullptr)
        return std::string();
    // The table holds lower case, so the name is raised to capitals for the message.
    std::string upper;
    for (const char* c = device; *c != '\0'; ++c)
        upper.push_back(*c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c);
    return quoted + " is the Windows device name " + upper +
           " (CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 are devices, with or without an extension); no Windows "
           "disk keeps a file or folder of that name";
}

std::string KeptPathProblem(const std::string& url)
{
    size_t begin = 0;
    if (url.empty() || url[0] != '/') {
        // An absolute URL: its path begins after the scheme and the host.
        const size_t scheme = url.find("://");
        // Without "://" the start is set to the end, so the loop does not run and nothing is
        // reported. A host with no slash after it gives npos, and nothing is reported either.
        begin = scheme == std::string::npos ? url.size() : url.find('/', scheme + 3);
        if (begin == std::string::npos)
            return std::string();
    }
    size_t end = url.find_first_of("?#", begin);
    if (end == std::string::npos)
        end = url.size();
    while (begin < end) {
        size_t slash = url.find('/', begin);
        // A slash inside the query, as in "/a?b/c", would pass the end, so the name stops at the
        // end instead.
        if (slash == std::string::npos || slash > end)
            slash = end;
        const std::string name = url.substr(begin, slash - begin);
        // An empty piece comes from the leading slash or from "//".
        if (!name.empty() && name != "." && name != "..") {
            const std::string problem = KeptNameProblem("the name", name);
            if (!problem.empty())
                return problem + " (in the path " + url.substr(0, end) + ")";
        }
        begin = slash + 1;
    }
    return std::string();
}
