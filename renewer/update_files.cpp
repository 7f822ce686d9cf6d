#include "update_files.h"

#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"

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
    const std::string text = EncodeTextMode(version);
    if (RunWhileHeld(kLocalVersionPath, [&text] { return WriteSmallFile(kLocalVersionPath, text); }).failed())
        return Fail(Reason::VersionWriteFailed);
    return kSuccess;
}

/* .\Bin\releaseSequence.txt: the sequence in decimal, no sign, no leading
   zeros, no line end; anything else reads as no sequence. */

Failure ReadKeptSequence(KeptSequence& kept)
{
    kept = KeptSequence{false, 0};
    std::string text;
    const Failure unread = ReadSmallFile(kReleaseSequencePath, text);
    if (unread.failed()) {
        const bool absent = unread.reason == Reason::FileUnreadable &&
                            (unread.a == ERROR_FILE_NOT_FOUND || unread.a == ERROR_PATH_NOT_FOUND);
        if (absent)
            return kSuccess;
        return Fail(Reason::KeptSequenceUnusable);
    }
    uint64_t sequence = 0;
    if (!ParseReleaseSequence(text.data(), text.size(), sequence))
        return Fail(Reason::KeptSequenceUnusable);
    kept = KeptSequence{true, sequence};
    return kSuccess;
}

Failure KeepSequence(uint64_t sequence)
{
    const Failure failure = ReplaceSmallFile(kReleaseSequencePath, std::to_string(sequence));
    if (failure.failed())
        return Fail(Reason::SequenceKeepFailed, failure.a);
    return kSuccess;
}
