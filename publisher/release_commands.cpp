#include "commands.h"

#include "kept_name.h"
#include "key_files.h"
#include "package_file.h"
#include "record_writer.h"
#include "release_record.h"
#include "signed_release_check.h"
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

int Failed(const std::string& problem)
{
    PrintError(problem);
    return 1;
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
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    FileFacts facts;
    return file.valid() && !MeasureFile(file.get(), facts).failed() && !JudgePackageFile(facts, info.package).failed();
}

// Puts the package at `destination` through a temporary copy that takes the
// name only once it is whole and checked. An existing file there is kept
// when it is the same package and refused otherwise: players mid-update and
// caches may hold the published one.
std::string PlacePackage(const std::wstring& package, const std::wstring& destination, const std::string& record)
{
    if (GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (SamePackage(destination, record))
            return std::string();
        return Utf8(destination) +
               " already holds another package; publish a changed package under a new version";
    }
    const std::wstring temporary = destination + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    std::string problem;
    if (!CopyFileW(package.c_str(), temporary.c_str(), FALSE))
        problem = "the package cannot be copied to " + Utf8(temporary) + " " + Win32ErrorText(GetLastError());
    else if (!SamePackage(temporary, record))
        problem = "the copy " + Utf8(temporary) + " differs from the package";
    else if (!MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH))
        problem = Utf8(temporary) + " cannot take the name " + Utf8(destination) + " " +
                  Win32ErrorText(GetLastError());
    if (!problem.empty())
        DeleteFileW(temporary.c_str());
    return problem;
}

// The release sequence for a new record in `www`: one above the published
// record's (1 when there is none, or it has no sequence), or `requested`
// when it is above that. Players keep the highest sequence they accepted
// and refuse anything lower, so a number not above the published one would
// reach nobody who has it.
std::string NextSequence(const std::wstring& recordPath, std::string& requested)
{
    uint64_t published = 0;
    bool known = true;
    if (GetFileAttributesW(recordPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::string record;
        std::string problem = ReadWholeFile(recordPath, record);
        if (!problem.empty())
            return problem;
        VersionInfo info;
        ClearVersionInfo(info);
        const Failure failure = ParseVersionRecord(record.data(), record.size(), info);
        known = !failure.failed() && !info.signature.sequenceMalformed;
        if (known && info.signature.sequenceNamed)
            published = info.signature.sequence;
    }
    if (requested.empty()) {
        if (!known)
            return "the published record " + Utf8(recordPath) +
                   " holds no readable remoteLatestLauncherSequence; give the next one with --sequence";
        if (published == kMaxReleaseSequence)
            return "the published record's sequence is " + std::to_string(published) + ", the highest there is";
        requested = std::to_string(published + 1);
        return std::string();
    }
    uint64_t sequence = 0;
    const std::string problem = ReadSequenceOption(requested, sequence);
    if (!problem.empty())
        return problem;
    if (known && sequence <= published)
        return "the sequence " + requested + " is not above the published record's " + std::to_string(published) +
               "; players who accepted that one would refuse it";
    return std::string();
}

}  // namespace

int RunRecord(const Invocation& invocation)
{
    std::string record;
    const std::string problem = MakeRecord(RequestFrom(invocation), record);
    if (!problem.empty())
        return Failed(problem);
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
    std::string problem = KeptNameProblem("the version", request.version);
    if (problem.empty())
        problem = KeptNameProblem("the package's file name", Utf8(fileName));
    if (!problem.empty())
        return Failed(problem);
    if (!IsPlainPathSegment(request.version))
        return Failed("the version \"" + request.version +
                      "\" cannot name a folder; publish takes letters, digits and . _ + - (record takes more)");
    if (!IsPlainPathSegment(Utf8(fileName)))
        return Failed("the package's file name \"" + Utf8(fileName) +
                      "\" cannot stand in a path; rename it to letters, digits and . _ + -");
    request.url = "/launcher/" + request.version + "/" + Utf8(fileName);
    const std::wstring recordPath = www + L"\\remoteLauncherVersion.config";
    problem = NextSequence(recordPath, request.sequence);
    if (!problem.empty())
        return Failed(problem);
    std::string record;
    problem = MakeRecord(request, record);
    if (!problem.empty())
        return Failed(problem);

    const std::wstring folder = www + L"\\launcher\\" + invocation.options.at(L"--version");
    problem = EnsureFolder(www);
    if (problem.empty())
        problem = EnsureFolder(www + L"\\launcher");
    if (problem.empty())
        problem = EnsureFolder(folder);
    const std::wstring destination = folder + L"\\" + fileName;
    // The package first: a record must never name a path that is not there.
    if (problem.empty())
        problem = PlacePackage(request.packagePath, destination, record);
    if (problem.empty())
        problem = ReplaceFileContent(recordPath, record);
    if (!problem.empty())
        return Failed(problem);
    PrintOut("published " + request.version + ": the package as " + Utf8(destination) + ", the record as " +
             Utf8(recordPath) + ":\n" + record);
    return 0;
}

int RunVerify(const Invocation& invocation)
{
    const std::wstring keyPath = WideOption(invocation, L"--public-key");
    std::vector<P256PublicKey> keys;
    std::string keyText;
    std::string problem = ReadPublicKeyFile(keyPath, keys, keyText);
    if (!problem.empty())
        return Failed(problem);
    std::string record;
    problem = ReadWholeFile(invocation.arguments[0], record);
    if (!problem.empty())
        return Failed(problem);

    VersionInfo info;
    ClearVersionInfo(info);
    Failure failure = ParseVersionRecord(record.data(), record.size(), info);
    size_t verifiedBy = 0;
    if (!failure.failed())
        failure = CheckSignedRelease(keyText.data(), keyText.size(), info, CurrentUtcTime(), &verifiedBy);
    if (failure.failed())
        return Failed("the record does not verify: " + DescribeFailure(failure));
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
        ScopedHandle file(CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        FileFacts facts;
        failure = file.valid() ? MeasureFile(file.get(), facts) : Fail(Reason::PackageMissing, GetLastError());
        if (!failure.failed())
            failure = JudgePackageFile(facts, info.package);
        if (failure.failed()) {
            PrintOut(report);
            return Failed("the package " + Utf8(package) + " does not match the record: " + DescribeFailure(failure));
        }
        report += "the package " + Utf8(package) + " matches the record's size and SHA-256\n";
    }
    PrintOut(report);
    return 0;
}
