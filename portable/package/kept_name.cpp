/*
 * Keeps names a record puts on a server's disk to forms Windows stores as written. CheckKeptName
 * refuses a trailing dot, then a trailing blank, then any device name, and CheckKeptPath runs it
 * on each segment of a URL's path and reports the first one refused. The device's position in
 * kDeviceNames is carried as the failure's a, and KeptDeviceName turns it back into the
 * capitalised name, so that table's order must stay fixed.
 */
#include "package/kept_name.h"

#include "text/ascii.h"

#include <cstring>

namespace {

// In lower case, as EqualsIgnoringCase compares.
const char* const kDeviceNames[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                    "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                    "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
// Also serves as DeviceNamed's "no device" result, one past the last index.
constexpr size_t kDeviceCount = sizeof kDeviceNames / sizeof kDeviceNames[0];

// The device `name` stands for, or kDeviceCount. Windows reads the part
// before the first dot, without trailing blanks: "nul.exe", "Com1.tar.gz"
// and "aux .txt" are devices too.
size_t DeviceNamed(const std::string& name)
{
    // Only the part before the first dot is compared; a name with no dot is compared whole.
    size_t baseLength = name.find('.');
    if (baseLength == std::string::npos)
        baseLength = name.size();
    // Example: "aux .txt" has its dot at 4, the blank before it is dropped, leaving 3 bytes that
    // match "aux".
    while (baseLength > 0 && name[baseLength - 1] == ' ')
        --baseLength;
    for (size_t device = 0; device < kDeviceCount; ++device) {
        if (EqualsIgnoringCase(name.data(), baseLength, kDeviceNames[device]))
            return device;
    }
    return kDeviceCount;
}

}  // namespace

Failure CheckKeptName(const std::string& name)
{
    if (!name.empty() && name.back() == '.')
        return Fail(Reason::NameEndsInDot);
    if (!name.empty() && name.back() == ' ')
        return Fail(Reason::NameEndsInBlank);
    // A device index, as KeptDeviceName reads it back.
    const size_t device = DeviceNamed(name);
    if (device != kDeviceCount)
        return Fail(Reason::NameIsDevice, device);
    return kSuccess;
}

std::string KeptDeviceName(uint64_t device)
{
    // An index outside the table, as a Failure from elsewhere might carry, gives "?" rather than
    // reading past the array.
    std::string upper = device < kDeviceCount ? kDeviceNames[device] : "?";
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return upper;
}

Failure CheckKeptPath(const std::string& url, std::string& refused)
{
    size_t begin = 0;
    // A path starting with "/" is read from position 0; an empty url falls here too and, having no
    // "://", ends with no segment checked.
    if (url.empty() || url[0] != '/') {
        // An absolute URL: its path begins after the scheme and the host.
        const size_t scheme = url.find("://");
        begin = scheme == std::string::npos ? url.size() : url.find('/', scheme + 3);
        if (begin == std::string::npos)
            return kSuccess;
    }
    // The query and fragment are not part of the path, so a "?" or "#" ends the last segment.
    size_t end = url.find_first_of("?#", begin);
    if (end == std::string::npos)
        end = url.size();
    while (begin < end) {
        size_t slash = url.find('/', begin);
        // A slash past `end` lies in the query or fragment and must not split a segment.
        if (slash == std::string::npos || slash > end)
            slash = end;
        const std::string name = url.substr(begin, slash - begin);
        // Empty segments, from a leading slash or "//", are passed over along with "." and "..".
        if (!name.empty() && name != "." && name != "..") {
            const Failure failure = CheckKeptName(name);
            if (failure.failed()) {
                refused = name;
                return failure;
            }
        }
        // When the segment ran to `end`, begin becomes end + 1 and the loop stops.
        begin = slash + 1;
    }
    return kSuccess;
}
