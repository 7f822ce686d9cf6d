/*
 * Writes the launcher's version file in text mode, retrying while another program holds the file.
 */
#include "version_file.h"

#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"

Failure WriteVersionFile(const std::string& version)
{
    const std::string text = EncodeTextMode(version);
    return RunWhileHeld(kLocalVersionPath, [&text] { return WriteSmallFile(kLocalVersionPath, text); });
}
