#include "update_files.h"

#include "diagnosis.h"
#include "diagnosis/url_for_diagnosis.h"
#include "game_paths.h"
#include "held_file.h"
#include "small_file.h"
#include "text/text_mode.h"
#include "version_file.h"

#include <windows.h>

namespace {

// Where config.dat says the record is, for the run log: a record URL as its
// first line holds it, refused or not (support sees what was refused), a
// server as the URL the record is asked for; never a query or user info.
std::string RecordPlace(const std::string& text, const RecordAddress& address)
{
    if (address.isUrl)
        return UrlForDiagnosis(text.substr(0, text.find('\n')));
    return UrlForDiagnosis("http://" + HostForHeader(address.server.host) + ":" +
                           std::to_string(static_cast<uint16_t>(address.server.port)) + kVersionRecordRequestPath);
}

}  // namespace

Failure ReadRecordAddress(RecordAddress& address)
{
    std::string raw;
    ReadSmallFile(kConfigPath, raw);  // a missing file reads as empty: no address
    const std::string text = DecodeTextMode(raw);
    const Failure failure = ParseRecordAddress(text, address);
    if (failure.reason != Reason::ConfigUnusable)
        WriteRunLogNote("record from " + RecordPlace(text, address));
    return failure;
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
