#include "update_files.h"

#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"
#include "version_file.h"

#include <windows.h>

std::string ReadLocalVersion()
{
    std::string raw;
    if (ReadSmallFile(kLocalVersionPath, raw).failed())
        return std::string();
    const std::string text = DecodeTextMode(raw);
    // The version is a C string in every comparison that follows.
    return text.substr(0, text.find('\0'));
}

Failure ReadRecordAddress(RecordAddress& address)
{
    std::string raw;
    ReadSmallFile(kConfigPath, raw);  // a missing file reads as empty: no address
    return ParseRecordAddress(DecodeTextMode(raw), address);
}

Failure WriteLocalVersion(const std::string& version)
{
    if (WriteVersionFile(version).failed())
        return Fail(Reason::VersionWriteFailed);
    return kSuccess;
}

/* .\Bin\releaseSequence.txt: the sequence in decimal, no sign, no leading
   zeros, no line end; anything else reads as no sequence. */

Failure ReadKeptSequence(KeptSequence& kept)
{
    // Read as every other held file is: a scanner's or a backup tool's hold
    // is waited out before the file counts as unreadable.
    std::string text;
    Failure read;
    RunWhileHeld(kReleaseSequencePath, [&text, &read] {
        read = ReadSmallFile(kReleaseSequencePath, text);
        return read.reason == Reason::FileUnreadable ? read : kSuccess;  // only a Win32 error may be a hold
    });
    return JudgeKeptSequence(read, text, kept);
}

Failure KeepSequence(uint64_t sequence)
{
    const std::string text = std::to_string(sequence);
    const Failure failure =
        RunWhileHeld(kReleaseSequencePath, [&text] { return ReplaceSmallFile(kReleaseSequencePath, text); });
    if (failure.failed())
        return Fail(Reason::SequenceKeepFailed, failure.a);
    return kSuccess;
}
