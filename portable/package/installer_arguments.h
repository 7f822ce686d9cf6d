#pragma once
#include "diagnosis/failure.h"
#include "keys/crypto_sizes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What Renewer hands the Installer it starts, on Installer's command line
// (no file: Bin may be read-only): the version to write back when the
// package does not run, and what the package was checked to be, so that
// Installer can check it again under a handle that keeps it from changing.
struct InstallerArguments {
    bool previousVersionGiven = false;
    std::string previousVersion;  // may be empty: no version was recorded
    bool sizeGiven = false;
    uint64_t size = 0;
    bool sha256Given = false;
    unsigned char sha256[kSha256Size] = {};
};

// The most bytes of the previous version the command line carries. A version
// file holding more was never written by a release (a record's version is far
// shorter), and its first bytes still differ from every version a record can
// name, which is all that putting it back has to achieve.
constexpr size_t kMostPreviousVersion = 256;

// The longest command line Installer reads, its program's name included:
// the most CreateProcess passes on.
constexpr size_t kMostInstallerCommandLine = 32767;

// The words Renewer puts after Installer's program name, each preceded by a
// blank; empty when nothing is given.
std::string FormatInstallerArguments(const InstallerArguments& arguments);

enum class ArgumentsFound {
    None,       // no word of ours: started by hand or by an older Renewer
    Given,      // `arguments` holds what the words say
    Malformed,  // a word of ours that does not read, or twice, or a line too long
};

// Reads a whole command line, as GetCommandLineW gives it, narrowed to bytes
// (a unit above 0x7F as any byte above 0x7F). `arguments` is set only when
// the result is Given.
ArgumentsFound ParseInstallerCommandLine(const char* line, size_t length, InstallerArguments& arguments);

// Whether the package Installer holds, `size` bytes with the digest `sha256`
// (looked at only when a digest was handed over), is the one Renewer checked.
// PackageChanged, a = its size now, b = the size checked.
Failure JudgeHeldPackage(const InstallerArguments& arguments, uint64_t size, const unsigned char sha256[kSha256Size]);
