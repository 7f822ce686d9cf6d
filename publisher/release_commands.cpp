#include "commands.h"

#include "package/kept_name.h"
#include "key_files.h"
#include "package_file.h"
#include "record/record_writer.h"
#include "release_record.h"
#include "signed_release_check.h"
#include "small_file.h"
#include "temporary_path.h"
#include "tool_io.h"
#include "utc_clock.h"
#include "win32_holders.h"

#include <string>

namespace {

std::string Option(const Invocation& invocation, const wchar_t* name)
{
    const auto found = invocation.options.find(name);
    return found == invocation.options.end() ? std::string() : Utf8(found->second);
}

std::wstring WideOption(const Invocation& invocation, const wchar_t* name)
{
    const auto found = invocation.options.find(name);
    return found == invocation.options.end() ? std::wstring() : found->second;
}

RecordRequest RequestFrom(const Invocation& invocation)
{
    RecordRequest request;
    request.version = Option(invocation, L"--version");
    request.url = Option(invocation, L"--url");
    request.packagePath = WideOption(invocation, L"--package");
    request.privateKeyPath = WideOption(invocation, L"--private-key");
    request.expires = Option(invocation, L"--expires");
    request.sequence = Option(invocation, L"--sequence");
    return request;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Whether the file at `path` holds the package the record names.
bool SamePackage(const std::wstring& path, const std::string& record)
{
    VersionInfo info;
    ClearVersionInfo(info);
    if (ParseVersionRecord(record.data(), record.size(), info).failed())
        return false;
    FileFacts facts;
    return !MeasurePackageFile(path, info.package, facts).failed();
}

// Puts the package at `destination` through a temporary copy that takes the
// name only once it is whole and checked. An existing file there is kept
// when it is the same package and refused otherwise: players mid-update and
// caches may hold the published one.
ToolFailure PlacePackage(const std::wstring& package, const std::wstring& destination, const std::string& record)
{
    if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (SamePackage(destination, record))
            return ToolFailure{};
        return About(destination, Fail(Reason::PackageTaken));
    }
    const std::wstring temporary = TemporaryPathFor(destination);
    Failure failure;
    if (!CopyFileW(package.c_str(), temporary.c_str(), FALSE))
        failure = Fail(Reason::PackageNotCopied, GetLastError());
    else if (!SamePackage(temporary, record))
        failure = Fail(Reason::CopyDiffers);
    else if (!MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
        failure = Fail(Reason::FileNotRenamed, GetLastError());
    if (failure.failed())
        DeleteFileW(temporary.c_str());
    return About(temporary, failure);
}

// The release sequence for a new record in `www`: one above the published
// record's (1 when there is none, or it has no sequence), or `requested`
// when it is above that. Players keep the highest sequence they accepted
// and refuse anything lower, so a number not above the published one would
// reach nobody who has it.
ToolFailure NextSequence(const std::wstring& recordPath, std::string& requested)
{
    uint64_t published = 0;
    bool known = true;
    if (GetFileAttributesW(recordPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::string record;
        const Failure unread = ReadSmallFile(recordPath.c_str(), record);
        if (unread.failed())
            return About(recordPath, unread);
        VersionInfo info;
        ClearVersionInfo(info);
        const Failure failure = ParseVersionRecord(record.data(), record.size(), info);
        known = !failure.failed() && !info.signature.sequenceMalformed;
        if (known && info.signature.sequenceNamed)
            published = info.signature.sequence;
    }
    if (requested.empty()) {
        if (!known)
            return About(recordPath, Fail(Reason::PublishedSequenceUnreadable));
        if (published == kMaxReleaseSequence)
            return About(recordPath, Fail(Reason::PublishedSequenceHighest, published));
        requested = std::to_string(published + 1);
        return ToolFailure{};
    }
    uint64_t sequence = 0;
    const Failure failure = ReadSequenceOption(requested, sequence);
    if (failure.failed())
        return About("--sequence " + requested, failure);
    if (known && sequence <= published)
        return About("--sequence " + requested, Fail(Reason::SequenceNotAbove, published));
    return ToolFailure{};
}

}  // namespace

int RunRecord(const Invocation& invocation)
{
    std::string record;
    const ToolFailure failure = MakeRecord(RequestFrom(invocation), record);
    if (failure.failed())
        return PrintFailure(failure);
    PrintOut(record);
    return 0;
}

int RunPublish(const Invocation& invocation)
{
    const std::wstring& www = invocation.arguments[0];
    RecordRequest request = RequestFrom(invocation);
    const std::wstring fileName = FileNameOf(request.packagePath);
    // The version and the file name become a path segment each: on the
    // server's disk, copied there from any PC, and in the request line, where
    // they must need no escaping.
    const std::string version = "the version \"" + request.version + "\"";
    const std::string file = "the package's file name \"" + Utf8(fileName) + "\"";
    Failure failure = CheckKeptName(request.version);
    if (failure.failed())
        return PrintFailure(About(version, failure));
    failure = CheckKeptName(Utf8(fileName));
    if (failure.failed())
        return PrintFailure(About(file, failure));
    if (!IsPlainPathSegment(request.version))
        return PrintFailure(About(version, Fail(Reason::VersionNotPlain)));
    if (!IsPlainPathSegment(Utf8(fileName)))
        return PrintFailure(About(file, Fail(Reason::FileNameNotPlain)));
    request.url = "/launcher/" + request.version + "/" + Utf8(fileName);
    const std::wstring recordPath = www + L"\\remoteLauncherVersion.config";
    ToolFailure refused = NextSequence(recordPath, request.sequence);
    if (refused.failed())
        return PrintFailure(refused);
    std::string record;
    refused = MakeRecord(request, record);
    if (refused.failed())
        return PrintFailure(refused);

    const std::wstring folder = www + L"\\launcher\\" + invocation.options.at(L"--version");
    const std::wstring destination = folder + L"\\" + fileName;
    for (const std::wstring& needed : {www, www + L"\\launcher", folder}) {
        failure = EnsureFolder(needed);
        if (failure.failed())
            return PrintFailure(About(needed, failure));
    }
    // The package first: a record must never name a path that is not there.
    refused = PlacePackage(request.packagePath, destination, record);
    if (refused.failed())
        return PrintFailure(refused);
    failure = ReplaceSmallFile(recordPath, record);
    if (failure.failed())
        return PrintFailure(About(recordPath, failure));
    PrintOut("published " + request.version + ": the package as " + Utf8(destination) + ", the record as " +
             Utf8(recordPath) + ":\n" + record);
    return 0;
}

int RunVerify(const Invocation& invocation)
{
    const std::wstring keyPath = WideOption(invocation, L"--public-key");
    std::vector<P256PublicKey> keys;
    std::string keyText;
    Failure failure = ReadPublicKeyFile(keyPath, keys, keyText);
    if (failure.failed())
        return PrintFailure(About(keyPath, failure));
    std::string record;
    failure = ReadSmallFile(invocation.arguments[0].c_str(), record);
    if (failure.failed())
        return PrintFailure(About(invocation.arguments[0], failure));

    VersionInfo info;
    ClearVersionInfo(info);
    failure = ParseVersionRecord(record.data(), record.size(), info);
    size_t verifiedBy = 0;
    if (!failure.failed())
        failure = CheckSignedRelease(keyText.data(), keyText.size(), info, CurrentUtcTime(), &verifiedBy);
    if (failure.failed())
        return PrintFailure(About("the record does not verify", failure));
    std::string report = "the record verifies: signed by key " + std::to_string(verifiedBy) + " of " +
                         std::to_string(keys.size()) + " in " + Utf8(keyPath) + "; latestVersion=" +
                         info.latestVersion + ", remoteLatestLauncherUrl=" + info.remoteLatestLauncherUrl + ", " +
                         (info.signature.expiresNamed ? std::string("good until ") + info.signature.expires
                                                      : std::string("no expiry")) +
                         ", " +
                         (info.signature.sequenceNamed ? "sequence " + std::to_string(info.signature.sequence)
                                                       : std::string("no sequence")) +
                         "\n";

    if (invocation.arguments.size() == 2) {
        const std::wstring& package = invocation.arguments[1];
        FileFacts facts;
        failure = MeasurePackageFile(package, info.package, facts);
        if (failure.failed()) {
            PrintOut(report);
            return PrintFailure(About("the package " + Utf8(package) + " does not match the record", failure));
        }
        report += "the package " + Utf8(package) + " matches the record's size and SHA-256\n";
    }
    PrintOut(report);
    return 0;
}
