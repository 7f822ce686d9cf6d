#include "download/package_download.h"

#include "game_paths.h"
#include "held_file.h"
#include "package/package_rules.h"
#include "package/partial_download.h"
#include "phase_mark.h"
#include "fetch/retrying_fetch.h"
#include "small_file.h"
#include "win32_holders.h"

#include <string>

namespace {

uint64_t FileLength(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveNote()
{
    DeleteHeldFile(kPackageNotePath);
}

void RemoveLeftovers()
{
    SetFileAttributesA(kPackageScratchPath, FILE_ATTRIBUTE_NORMAL);
    DeleteHeldFile(kPackageScratchPath);
    RemoveNote();
}

// The bytes a kept partial download holds for this package, 0 when there
// is none; any leftover that belongs to another package is removed.
uint64_t KeptBytes(const PackageCheck& check)
{
    std::string text;
    PartialNote note;
    const uint64_t length = FileLength(kPackageScratchPath);
    if (!ReadSmallFile(kPackageNotePath, text).failed() && ParsePartialNote(text.data(), text.size(), note) &&
        PartialBelongs(note, length, check))
        return length;
    RemoveLeftovers();
    return 0;
}

// The note goes first: a scratch file without one is never continued.
Failure WriteNote(const PackageCheck& check)
{
    const std::string note = FormatPartialNote(NoteFor(check));
    return RunWhileHeld(kPackageNotePath, [&note] { return WriteSmallFile(kPackageNotePath, note); });
}

// The checks the record names, made on the finished scratch file.
Failure CheckScratch(const FileSink& sink, const unsigned char digest[kSha256Size], const PackageCheck& check)
{
    unsigned char start[2] = {0, 0};
    DWORD startLength = 0;
    ScopedHandle file(CreateFileA(sink.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !ReadFile(file.get(), start, sizeof start, &startLength, nullptr))
        return Fail(Reason::ScratchReadFailed, GetLastError());
    const Failure failure = JudgePackageShape(sink.size(), start, startLength, check);
    if (failure.failed())
        return failure;
    return JudgePackageDigest(digest, check);
}

// One request for the package, continuing the kept bytes where the record
// allows and the retry policy does not ask for the whole body, and the
// record's checks of a body that came whole. A body that fails them is
// discarded: the policy may ask for it anew.
RequestOutcome FetchAndCheck(const FetchRequest& request, FileSink& sink, bool resumable, const PackageFetch& fetch,
                             const PackageCheck& check)
{
    const uint64_t from = resumable && !request.whole ? sink.size() : 0;
    RequestOutcome outcome;
    outcome.failure = fetch(from, sink);
    MarkPhase("fetch ended");
    if (outcome.failure.failed())
        return outcome;
    unsigned char digest[kSha256Size] = {};
    outcome.failure = sink.finish(digest);
    if (!outcome.failure.failed())
        outcome.failure = CheckScratch(sink, digest, check);
    MarkPhase("checked");
    if (outcome.failure.failed()) {
        outcome.checked = true;
        outcome.pieced = sink.resumed();
        sink.discard();
    }
    return outcome;
}

}  // namespace

Failure DownloadPackage(const PackageCheck& check, const std::vector<PackagePlace>& places,
                        const ProgressCallback& progress, const std::function<void()>& complete, uint64_t& storedSize)
{
    storedSize = 0;
    // A record whose package size or hash cannot be read vouches for nothing.
    if (check.malformed)
        return Fail(Reason::PackageKeyMalformed);
    const bool resumable = CanResume(check);
    const uint64_t kept = resumable ? KeptBytes(check) : 0;
    if (!resumable)
        RemoveLeftovers();

    FileSink sink(kPackageScratchPath, progress, check.sha256Named, resumable);
    Failure failure;
    if (kept > 0) {
        failure = sink.adopt(kept);
    } else {
        failure = resumable ? WriteNote(check) : kSuccess;
        if (!failure.failed())
            failure = sink.create();
    }
    if (failure.failed())
        return failure;

    std::vector<std::string> names;
    for (const PackagePlace& place : places)
        names.push_back(place.name);
    // Bytes kept from one place are continued at the next: the size and hash
    // judge the whole, wherever its pieces came from.
    failure = FetchWithRetries(names, [&](const FetchRequest& request) {
        return FetchAndCheck(request, sink, resumable, places[static_cast<size_t>(request.place)].fetch, check);
    });
    if (failure.failed()) {
        // Bytes that arrived are kept for the next run (when resumable);
        // without any, nothing is left behind.
        if (sink.size() == 0) {
            sink.discard();
            RemoveNote();
        }
        return failure;
    }
    if (complete)
        complete();
    failure = sink.commitTo(kPackagePath);
    MarkPhase("renamed");
    if (!failure.failed()) {
        storedSize = sink.size();
        RemoveNote();
    }
    return failure;
}
