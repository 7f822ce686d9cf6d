#include "release_record.h"

#include "base64.h"
#include "der_signature.h"
#include "ecdsa_p256.h"
#include "kept_name.h"
#include "key_files.h"
#include "package_file.h"
#include "release_check.h"
#include "signed_release.h"
#include "tool_io.h"
#include "utc_time.h"
#include "win32_holders.h"

#include <cstring>

namespace {

// The package's size and SHA-256, after the checks Renewer makes of every
// package: a file it would refuse is no release.
std::string MeasurePackage(const std::wstring& path, ReleaseFields& fields)
{
    const std::string name = Utf8(path);
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return name + " cannot be read " + Win32ErrorText(GetLastError());
    FileFacts facts;
    const Failure failure = MeasureFile(file.get(), facts);
    if (failure.failed())
        return name + " cannot be measured: " + DescribeFailure(failure);
    if (JudgePackageFile(facts, PackageCheck{}).failed())
        return name + " is not a Windows executable (it does not begin with MZ); Renewer would refuse it";
    fields.size = facts.size;
    std::memcpy(fields.sha256, facts.sha256, sizeof fields.sha256);
    return std::string();
}

std::string Sign(const std::wstring& privateKeyPath, ReleaseFields& fields, P256PublicKey& publicKey)
{
    P256PrivateKey key;
    std::string problem = ReadPrivateKeyFile(privateKeyPath, key);
    if (!problem.empty())
        return problem;
    publicKey = key.publicKey;
    // The statement comes from what Renewer reads in the unsigned record, so
    // the signature covers exactly the values it will check.
    VersionInfo info;
    if (!RecordReadsBack(WriteRecordText(fields), fields, info))
        return "the record would not read back as written: a value holds another key's name followed by \"=\"";
    const std::string statement = ReleaseStatement(info);
    unsigned char digest[kSha256Size];
    unsigned char rs[kSignatureSize];
    Failure failure = Sha256Digest(statement.data(), statement.size(), digest);
    if (!failure.failed())
        failure = SignP256(key, digest, rs);
    SecureZeroMemory(&key, sizeof key);
    if (failure.failed())
        return "Windows could not sign: " + DescribeFailure(failure);
    unsigned char der[kMaxDerSignatureSize];
    fields.signature = EncodeBase64(der, EncodeDerSignature(rs, der));
    return std::string();
}

}  // namespace

std::string ReadSequenceOption(const std::string& text, uint64_t& sequence)
{
    if (!ParseReleaseSequence(text.data(), text.size(), sequence))
        return "the sequence must be a whole number from 1 to " + std::to_string(kMaxReleaseSequence) +
               ", written without sign or leading zeros";
    return std::string();
}

std::string MakeRecord(const RecordRequest& request, std::string& record)
{
    ReleaseFields fields = {};
    fields.version = request.version;
    fields.url = request.url;
    fields.expires = request.expires;
    // The version names the release's folder when it is published; the
    // path's names are what the server must keep.
    std::string problem = KeptNameProblem("the version", fields.version);
    if (problem.empty())
        problem = KeptPathProblem(fields.url);
    if (problem.empty() && !request.sequence.empty())
        problem = ReadSequenceOption(request.sequence, fields.sequence);
    if (problem.empty()) {
        const Failure refused = CheckRecordFields(fields);
        if (refused.failed())
            problem = ExplainFailure(refused);
    }
    if (!problem.empty())
        return problem;
    const UtcTime now = CurrentUtcTime();
    UtcTime expires;
    if (!fields.expires.empty() && ParseUtcTime(fields.expires.data(), fields.expires.size(), expires) &&
        !IsLater(expires, now))
        return "the expiry " + fields.expires + " has passed; players would refuse the record at once";
    problem = MeasurePackage(request.packagePath, fields);
    if (!problem.empty())
        return problem;

    P256PublicKey publicKey;
    const bool signing = !request.privateKeyPath.empty();
    if (signing) {
        problem = Sign(request.privateKeyPath, fields, publicKey);
        if (!problem.empty())
            return problem;
    }
    const std::string text = WriteRecordText(fields);
    VersionInfo info;
    if (!RecordReadsBack(text, fields, info))
        return "the record would not read back as written: a value holds another key's name followed by \"=\"";
    if (signing) {
        const std::string keyText = WritePublicKeyPem(publicKey);
        const Failure failure = CheckSignedRelease(keyText.data(), keyText.size(), info, now);
        if (failure.failed())
            return "the signed record does not pass Renewer's check: " + DescribeFailure(failure);
    }
    record = text;
    return std::string();
}
