// Fuzzes Installer's command line: whatever the line, a line that reads
// holds a previous version within its bound, and writing what it read gives
// a line that reads back the same; and whatever bytes the version file held,
// the line Renewer writes for them reads back as those bytes (cut to the
// bound).
#include "package/installer_arguments.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Same(const InstallerArguments& x, const InstallerArguments& y)
{
    return x.previousVersionGiven == y.previousVersionGiven && x.previousVersion == y.previousVersion &&
           x.sizeGiven == y.sizeGiven && x.size == y.size && x.sha256Given == y.sha256Given &&
           std::memcmp(x.sha256, y.sha256, kSha256Size) == 0;
}

void ExpectReadsBack(const InstallerArguments& arguments)
{
    const std::string line = ".\\Bin\\Installer.exe" + FormatInstallerArguments(arguments);
    InstallerArguments again;
    if (ParseInstallerCommandLine(line.data(), line.size(), again) != ArgumentsFound::Given || !Same(again, arguments))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    InstallerArguments read;
    const ArgumentsFound found = ParseInstallerCommandLine(text, size, read);
    if (found == ArgumentsFound::Given) {
        if (read.previousVersion.size() > kMostPreviousVersion)
            std::abort();
        ExpectReadsBack(read);
    }

    InstallerArguments handed;
    handed.previousVersionGiven = true;
    handed.previousVersion.assign(text, size < kMostPreviousVersion ? size : kMostPreviousVersion);
    handed.sizeGiven = size % 2 == 0;
    handed.size = handed.sizeGiven ? size * 1000003u : 0;
    ExpectReadsBack(handed);
    return 0;
}
