#include "version_file.h"

#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"

std::string ReadVersionFile()
{
    std::string raw;
    if (ReadSmallFile(kLocalVersionPath, raw).failed())
        return std::string();
    const std::string text = DecodeTextMode(raw);
    // The version is a C string in every comparison that follows.
    return text.substr(0, text.find('\0'));
}

Failure WriteVersionFile(const std::string& version)
{
    const std::string text = EncodeTextMode(version);
    return RunWhileHeld(kLocalVersionPath, [&text] { return WriteSmallFile(kLocalVersionPath, text); });
}
