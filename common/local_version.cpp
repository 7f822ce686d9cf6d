/*
 * Reads and writes the installed version file; a failed read of any kind gives an empty version
 * rather than a failure.
 */
#include "local_version.h"

#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"

std::string ReadLocalVersion()
{
    std::string raw;
    if (ReadSmallFile(kLocalVersionPath, raw).failed())
        return std::string();
    const std::string text = DecodeTextMode(raw);
    // The version is a C string in every comparison that follows.
    return text.substr(0, text.find('\0'));
}

Failure WriteLocalVersion(const std::string& version)
{
    const std::string text = EncodeTextMode(version);
    // The write is retried while another program holds the file, and any final failure is reported
    // as VersionWriteFailed, dropping the Win32 error.
    if (RunWhileHeld(kLocalVersionPath, [&text] { return WriteSmallFile(kLocalVersionPath, text); }).failed())
        return Fail(Reason::VersionWriteFailed);
    return kSuccess;
}
