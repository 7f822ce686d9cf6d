#include "package/installer_arguments.h"

#include "record/version_record.h"
#include "text/ascii.h"
#include "text/decimal.h"
#include "text/hex.h"

#include <cstring>

static_assert(kMostPreviousVersion >= kLatestVersionFieldSize,
              "a cut previous version must still differ from every version a record names");

namespace {

const char kPreviousVersionWord[] = "--previous-version";
const char kPackageSizeWord[] = "--package-size";
const char kPackageSha256Word[] = "--package-sha256";

// Bytes of a version that stand for themselves; every other byte is written
// %XX. No blank and no quote, so no rule of quoting or splitting applies.
bool StandsForItself(unsigned char c)
{
    return c > 0x20 && c < 0x7F && c != '%' && c != '"';
}

std::string EncodeVersion(const std::string& version)
{
    const size_t length = version.size() < kMostPreviousVersion ? version.size() : kMostPreviousVersion;
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(version[i]);
        if (StandsForItself(c)) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back('%');
            text.push_back("0123456789ABCDEF"[c >> 4]);
            text.push_back("0123456789ABCDEF"[c & 0xF]);
        }
    }
    return text;
}

bool DecodeVersion(const char* text, size_t length, std::string& version)
{
    std::string decoded;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (length - i < 3)
                return false;
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            decoded.push_back(static_cast<char>(high << 4 | low));
            i += 2;
        } else if (StandsForItself(c)) {
            decoded.push_back(static_cast<char>(c));
        } else {
            return false;
        }
        if (decoded.size() > kMostPreviousVersion)
            return false;
    }
    version.swap(decoded);
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the arguments begin: past the program's name as Windows' C runtime
// takes it, a quoted name up to its closing quote (the arguments may follow
// that at once), any other up to the first blank. The name itself is never
// looked at: started by hand, it may be any path.
size_t SkipProgramName(const char* line, size_t length)
{
    size_t at = 0;
    if (length > 0 && line[0] == '"') {
        for (at = 1; at < length && line[at] != '"'; ++at) {
        }
        return at < length ? at + 1 : length;
    }
    while (at < length && !IsBlank(line[at]))
        ++at;
    return at;
}

// One word's name, the part before "=" (the whole word without one), is
// `name`; `value` is what follows the "=", and `hasValue` whether one came.
bool WordNames(const char* word, size_t length, const char* name, bool& hasValue, const char*& value,
               size_t& valueLength)
{
    const size_t nameLength = std::strlen(name);
    if (length < nameLength || std::memcmp(word, name, nameLength) != 0)
        return false;
    if (length == nameLength) {
        hasValue = false;
        return true;
    }
    if (word[nameLength] != '=')
        return false;
    hasValue = true;
    value = word + nameLength + 1;
    valueLength = length - nameLength - 1;
    return true;
}

enum class WordRead { Foreign, Read, Malformed };

// Reads one word into `arguments`; a word of ours that came before, or whose
// value does not read, is Malformed.
WordRead ReadWord(const char* word, size_t length, InstallerArguments& arguments)
{
    bool hasValue = false;
    const char* value = nullptr;
    size_t valueLength = 0;
    if (WordNames(word, length, kPreviousVersionWord, hasValue, value, valueLength)) {
        if (!hasValue || arguments.previousVersionGiven ||
            !DecodeVersion(value, valueLength, arguments.previousVersion))
            return WordRead::Malformed;
        arguments.previousVersionGiven = true;
        return WordRead::Read;
    }
    if (WordNames(word, length, kPackageSizeWord, hasValue, value, valueLength)) {
        if (!hasValue || arguments.sizeGiven || !ParseCanonicalDecimal(value, valueLength, UINT64_MAX, arguments.size))
            return WordRead::Malformed;
        arguments.sizeGiven = true;
        return WordRead::Read;
    }
    if (WordNames(word, length, kPackageSha256Word, hasValue, value, valueLength)) {
        if (!hasValue || arguments.sha256Given || !ParseSha256Hex(value, valueLength, arguments.sha256))
            return WordRead::Malformed;
        arguments.sha256Given = true;
        return WordRead::Read;
    }
    return WordRead::Foreign;
}

}  // namespace

std::string FormatInstallerArguments(const InstallerArguments& arguments)
{
    std::string text;
    if (arguments.previousVersionGiven)
        text += std::string(" ") + kPreviousVersionWord + "=" + EncodeVersion(arguments.previousVersion);
    if (arguments.sizeGiven)
        text += std::string(" ") + kPackageSizeWord + "=" + std::to_string(arguments.size);
    if (arguments.sha256Given)
        text += std::string(" ") + kPackageSha256Word + "=" + HexLower(arguments.sha256, kSha256Size);
    return text;
}

/* Installer's command line, as Renewer writes it:

     .\Bin\Installer.exe --previous-version=1.0.3 --package-size=300000 --package-sha256=<64 hex digits>

   - The program's name comes first and is skipped as Windows' C runtime
     skips it (a quoted name up to its closing quote, any other up to the
     first blank); it is never looked at.
   - Then words, split at blanks (space or tab). A word of ours is its name,
     "=" and a value:
       --previous-version  the version Bin\launcherVersion.txt held before
                           the update, possibly empty (then the word ends
                           at its "="); bytes 0x21 to 0x7E stand for
                           themselves except "%" and the quote, every other
                           byte is %XX (hexadecimal, either case); at most
                           kMostPreviousVersion bytes once decoded.
       --package-size      the package's size in bytes: decimal digits, no
                           sign, no leading zeros, at most 2^64 - 1.
       --package-sha256    the package's SHA-256: 64 hexadecimal digits,
                           either case.
     Each may come once, in any order, and each may be missing: a missing
     previous version is not an empty one (nothing is put back then).
   - A word of another name is passed over: a newer Renewer may say more,
     and a person starting Installer by hand may give anything. A line
     without any word of ours hands nothing over (None).
   - A word of ours without "=", with a value that does not read, or given
     twice, and a line longer than kMostInstallerCommandLine bytes are
     Malformed: Installer then runs nothing, since what Renewer checked
     cannot be known.
   Nothing is quoted: the values hold no blank and no quote, so neither
   CreateProcess nor any reader splits or changes them. */

ArgumentsFound ParseInstallerCommandLine(const char* line, size_t length, InstallerArguments& arguments)
{
    if (length > kMostInstallerCommandLine)
        return ArgumentsFound::Malformed;
    InstallerArguments read;
    bool ours = false;
    size_t at = SkipProgramName(line, length);
    while (at < length) {
        if (IsBlank(line[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < length && !IsBlank(line[end]))
            ++end;
        const WordRead word = ReadWord(line + at, end - at, read);
        if (word == WordRead::Malformed)
            return ArgumentsFound::Malformed;
        ours = ours || word == WordRead::Read;
        at = end;
    }
    if (!ours)
        return ArgumentsFound::None;
    arguments = read;
    return ArgumentsFound::Given;
}

Failure JudgeHeldPackage(const InstallerArguments& arguments, uint64_t size, const unsigned char sha256[kSha256Size])
{
    if (arguments.sizeGiven && size != arguments.size)
        return Fail(Reason::PackageChanged, size, arguments.size);
    if (arguments.sha256Given && std::memcmp(sha256, arguments.sha256, kSha256Size) != 0)
        return Fail(Reason::PackageChanged, size, arguments.sizeGiven ? arguments.size : size);
    return kSuccess;
}
