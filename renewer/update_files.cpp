#include "update_files.h"

#include "diagnosis.h"
#include "diagnosis/url_for_diagnosis.h"
#include "game_paths.h"
#include "small_file.h"
#include "text/text_mode.h"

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
