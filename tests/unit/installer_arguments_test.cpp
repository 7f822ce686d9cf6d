#include "package/installer_arguments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char kProgram[] = ".\\Bin\\Installer.exe";
const std::string kHashHex = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

InstallerArguments Handed(const std::string& previous, uint64_t size, bool withHash)
{
    InstallerArguments arguments;
    arguments.previousVersionGiven = true;
    arguments.previousVersion = previous;
    arguments.sizeGiven = true;
    arguments.size = size;
    arguments.sha256Given = withHash;
    for (size_t i = 0; withHash && i < kSha256Size; ++i)
        arguments.sha256[i] = static_cast<unsigned char>(std::stoi(kHashHex.substr(i * 2, 2), nullptr, 16));
    return arguments;
}

ArgumentsFound Parse(const std::string& line, InstallerArguments& arguments)
{
    return ParseInstallerCommandLine(line.data(), line.size(), arguments);
}

void ExpectSame(const InstallerArguments& read, const InstallerArguments& wanted, const std::string& what)
{
    EXPECT_EQ(read.previousVersionGiven, wanted.previousVersionGiven) << what;
    EXPECT_EQ(read.previousVersion, wanted.previousVersion) << what;
    EXPECT_EQ(read.sizeGiven, wanted.sizeGiven) << what;
    EXPECT_EQ(read.size, wanted.size) << what;
    EXPECT_EQ(read.sha256Given, wanted.sha256Given) << what;
    EXPECT_EQ(std::memcmp(read.sha256, wanted.sha256, kSha256Size), 0) << what;
}

}  // namespace

TEST(InstallerArguments, RenewersLineReadsBackAsWritten)
{
    // Whatever Bin\launcherVersion.txt held, the line stays one Installer
    // reads: nothing in it may split a word or end the line.
    std::string everyByte;
    for (int c = 1; c < 256; ++c)
        everyByte.push_back(static_cast<char>(c));
    const struct {
        const char* what;
        InstallerArguments arguments;
    } cases[] = {
        {"usual", Handed("1.0.3", 300000, true)},
        {"no version recorded", Handed("", 300000, true)},
        {"no hash named", Handed("1.0.3", 300000, false)},
        {"blanks, quotes, percent signs", Handed("1.0 \"beta\" 50%\t", 1, true)},
        {"line ends and control bytes", Handed("1.0.3\r\n\x1b\x7f", 0, false)},
        {"bytes outside ASCII", Handed("\xb0\xe6\xb1\xbe 1", UINT64_MAX, true)},
        {"every byte", Handed(everyByte.substr(0, kMostPreviousVersion), 7, true)},
    };
    for (const auto& c : cases) {
        const std::string line = kProgram + FormatInstallerArguments(c.arguments);
        EXPECT_EQ(line.find_first_of("\"\n\r"), std::string::npos) << c.what << ": " << line;
        InstallerArguments read;
        ASSERT_EQ(Parse(line, read), ArgumentsFound::Given) << c.what << ": " << line;
        ExpectSame(read, c.arguments, c.what);
    }
    // The line other releases of Installer read: its words must not change.
    EXPECT_EQ(kProgram + FormatInstallerArguments(Handed("1.0.3", 300000, true)),
              ".\\Bin\\Installer.exe --previous-version=1.0.3 --package-size=300000 --package-sha256=" + kHashHex);
    EXPECT_EQ(FormatInstallerArguments(InstallerArguments()), "");
}

TEST(InstallerArguments, AnOverlongVersionIsCutAndStillDiffers)
{
    // Only a damaged file holds more; its first bytes are longer than any
    // version a record names, so putting them back still makes the next
    // start update again.
    const std::string longVersion(kMostPreviousVersion + 50, 'v');
    InstallerArguments read;
    ASSERT_EQ(Parse(kProgram + FormatInstallerArguments(Handed(longVersion, 5, false)), read),
              ArgumentsFound::Given);
    EXPECT_EQ(read.previousVersion, longVersion.substr(0, kMostPreviousVersion));
}

TEST(InstallerArguments, LinesAsTheyMayCome)
{
    InstallerArguments sizeFive;
    sizeFive.sizeGiven = true;
    sizeFive.size = 5;
    InstallerArguments emptyVersion;
    emptyVersion.previousVersionGiven = true;
    InstallerArguments decoded;
    decoded.previousVersionGiven = true;
    decoded.previousVersion = "a b%\"\xff";
    InstallerArguments largest;
    largest.sizeGiven = true;
    largest.size = UINT64_MAX;
    InstallerArguments upperHash = Handed("", 0, true);
    upperHash.previousVersionGiven = false;
    upperHash.sizeGiven = false;
    const std::string upperHex = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    const struct {
        const char* what;
        std::string line;
        ArgumentsFound found;
        InstallerArguments wanted;  // when Given
    } cases[] = {
        // Started by hand, or by an older Renewer: nothing handed over.
        {"empty line", "", ArgumentsFound::None, {}},
        {"program alone", kProgram, ArgumentsFound::None, {}},
        {"other words", "Installer.exe --ignored x \"y z\"", ArgumentsFound::None, {}},
        {"a longer name of ours", "I --package-sizes=5", ArgumentsFound::None, {}},
        {"another letter case", "I --Package-Size=5", ArgumentsFound::None, {}},
        {"ours inside the program's name", "C:\\--package-size=5\\Installer.exe", ArgumentsFound::None, {}},
        {"quoted name never closed", "\"C:\\a b\\I.exe --package-size=5", ArgumentsFound::None, {}},
        // The program's name as Windows' C runtime takes it.
        {"quoted name with blanks", "\"C:\\Program Files\\Game\\Bin\\Installer.exe\" --package-size=5",
         ArgumentsFound::Given, sizeFive},
        {"words right after the quote", "\"C:\\a b\\I.exe\"--package-size=5", ArgumentsFound::Given, sizeFive},
        {"tabs and other words", "I\t--x=1\t\t--package-size=5  --later-word=2 ", ArgumentsFound::Given, sizeFive},
        {"empty previous version", "I --previous-version=", ArgumentsFound::Given, emptyVersion},
        {"encoded bytes, either case", "I --previous-version=a%20b%25%22%Ff", ArgumentsFound::Given, decoded},
        {"largest size", "I --package-size=18446744073709551615", ArgumentsFound::Given, largest},
        {"upper-case hash", "I --package-sha256=" + upperHex, ArgumentsFound::Given, upperHash},
        // A word of ours that does not read: nothing can be trusted.
        {"version without =", "I --previous-version", ArgumentsFound::Malformed, {}},
        {"version twice", "I --previous-version=1 --previous-version=1", ArgumentsFound::Malformed, {}},
        {"cut escape", "I --previous-version=1%2", ArgumentsFound::Malformed, {}},
        {"escape not hex", "I --previous-version=1%zz", ArgumentsFound::Malformed, {}},
        {"quote in a version", "I --previous-version=1\"", ArgumentsFound::Malformed, {}},
        {"byte outside ASCII", "I --previous-version=1\x80", ArgumentsFound::Malformed, {}},
        {"version too long", "I --previous-version=" + std::string(kMostPreviousVersion + 1, 'v'),
         ArgumentsFound::Malformed, {}},
        {"encoded version too long", "I --previous-version=" + std::string(kMostPreviousVersion, 'v') + "%41",
         ArgumentsFound::Malformed, {}},
        {"size without value", "I --package-size=", ArgumentsFound::Malformed, {}},
        {"size with leading zero", "I --package-size=05", ArgumentsFound::Malformed, {}},
        {"size with sign", "I --package-size=+5", ArgumentsFound::Malformed, {}},
        {"size with letters", "I --package-size=5k", ArgumentsFound::Malformed, {}},
        {"size past 2^64 - 1", "I --package-size=18446744073709551616", ArgumentsFound::Malformed, {}},
        {"size twice", "I --package-size=5 --package-size=5", ArgumentsFound::Malformed, {}},
        {"hash of 63 digits", "I --package-sha256=" + kHashHex.substr(1), ArgumentsFound::Malformed, {}},
        {"hash of 65 digits", "I --package-sha256=" + kHashHex + "0", ArgumentsFound::Malformed, {}},
        {"hash not hex", "I --package-sha256=" + kHashHex.substr(1) + "g", ArgumentsFound::Malformed, {}},
        {"bad word among good ones", "I --package-size=5 --package-sha256=x --previous-version=1",
         ArgumentsFound::Malformed, {}},
        {"line too long", "I --package-size=5 " + std::string(kMostInstallerCommandLine, 'x'),
         ArgumentsFound::Malformed, {}},
    };
    for (const auto& c : cases) {
        InstallerArguments read = Handed("untouched", 99, true);
        const InstallerArguments before = read;
        EXPECT_EQ(Parse(c.line, read), c.found) << c.what;
        ExpectSame(read, c.found == ArgumentsFound::Given ? c.wanted : before, c.what);
    }
}

TEST(InstallerArguments, HeldPackageMustBeTheOneChecked)
{
    const InstallerArguments both = Handed("1.0.3", 300000, true);
    const InstallerArguments sizeOnly = Handed("1.0.3", 300000, false);
    InstallerArguments hashOnly = both;
    hashOnly.sizeGiven = false;
    unsigned char other[kSha256Size];
    std::memcpy(other, both.sha256, kSha256Size);
    other[kSha256Size - 1] ^= 1;
    const struct {
        const char* what;
        InstallerArguments arguments;
        uint64_t size;
        const unsigned char* digest;
        Reason reason;
        uint64_t a, b;
    } cases[] = {
        {"the same", both, 300000, both.sha256, Reason::None, 0, 0},
        {"one byte more", both, 300001, both.sha256, Reason::PackageChanged, 300001, 300000},
        {"one byte less, hash not looked at", both, 299999, other, Reason::PackageChanged, 299999, 300000},
        {"same size, other bytes", both, 300000, other, Reason::PackageChanged, 300000, 300000},
        {"size only, the same", sizeOnly, 300000, other, Reason::None, 0, 0},
        {"size only, shorter", sizeOnly, 12, other, Reason::PackageChanged, 12, 300000},
        {"hash only, other bytes", hashOnly, 77, other, Reason::PackageChanged, 77, 77},
        {"nothing handed over", InstallerArguments(), 1, other, Reason::None, 0, 0},
    };
    for (const auto& c : cases) {
        const Failure failure = JudgeHeldPackage(c.arguments, c.size, c.digest);
        EXPECT_EQ(failure.reason, c.reason) << c.what;
        EXPECT_EQ(failure.a, c.a) << c.what;
        EXPECT_EQ(failure.b, c.b) << c.what;
    }
}
