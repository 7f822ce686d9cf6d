/*
 * Builds a release record from command-line values. MakeRecord fills a ReleaseFields and refuses
 * each malformed or unkept value with a ToolFailure that names the option at fault. It then
 * measures the package, or takes the size and hash given, and signs when a key is passed. Signing
 * writes the unsigned record, reads it back with Renewer's parser and signs the statement of what
 * was read. The final text is read back again and, when signed, checked with the signing key's
 * public half. LoadSigningKey supplies the key before MakeRecord is called, and a null key gives
 * an unsigned record.
 */
#include "release_record.h"

#include "keys/base64.h"
#include "keys/der_signature.h"
#include "ecdsa_p256.h"
#include "package/kept_name.h"
#include "key_files.h"
#include "package_file.h"
#include "record/release_expiry.h"
#include "record/release_product.h"
#include "sha256.h"
#include "record/signed_release.h"
#include "signed_release_check.h"
#include "text/decimal.h"
#include "tool_io.h"
#include "utc_clock.h"
#include "text/utc_time.h"
#include "win32_holders.h"

#include <cstring>

namespace {

// The package's size and SHA-256, after the checks Renewer makes of every
// package: a file it would refuse is no release.
Failure MeasurePackage(const std::wstring& path, ReleaseFields& fields)
{
    FileFacts facts;
    // Size and hash are copied into `fields` only after the measurement succeeds, so a refused
    // package leaves them as they were.
    const Failure failure = MeasurePackageFile(path, PackageCheck{}, facts);
    if (failure.failed())
        return failure;
    fields.size = facts.size;
    std::memcpy(fields.sha256, facts.sha256, sizeof fields.sha256);
    return kSuccess;
}

// The version names the release's folder when it is published; the path's
// names are what the server must keep. `whose` begins each name ("the ",
// "the fallback's ").
ToolFailure CheckKeptRelease(const std::string& version, const std::string& url, const std::string& whose)
{
    // The version is checked before the path, so a release with both wrong reports the version.
    // CheckKeptPath hands back the offending name for the message to quote.
    Failure failure = CheckKeptName(version);
    if (failure.failed())
        return About(whose + "version \"" + version + "\"", failure);
    std::string name;
    failure = CheckKeptPath(url, name);
    if (failure.failed())
        return About("the name \"" + name + "\" in " + whose + "path " + url, failure);
    return ToolFailure{};
}

// The rollout's values for the release `version`, each refused for what is
// wrong with it.
ToolFailure ReadRolloutRequest(const RolloutRequest& request, const std::string& version, RolloutFields& rollout)
{
    // Any single fallback option counts as given. With no --rollout, any of them is refused as
    // FallbackWithoutRollout, and with none of them either, the rollout stays unnamed.
    const bool fallbackGiven = !request.fallbackVersion.empty() || !request.fallbackUrl.empty() ||
                               !request.fallbackSize.empty() || !request.fallbackSha256.empty() ||
                               !request.fallbackMirrors.empty();
    if (request.percent.empty())
        return fallbackGiven ? ToolFailure{Fail(Reason::FallbackWithoutRollout), std::string()} : ToolFailure{};
    // `named` is set before the percent is parsed, so a refused percent still leaves the rollout
    // marked as named.
    rollout.named = true;
    if (!ParseRolloutPercent(request.percent.data(), request.percent.size(), rollout.percent))
        return About("--rollout " + request.percent, Fail(Reason::RolloutOptionMalformed));
    if (fallbackGiven) {
        // Mirrors are optional, but version, URL, size and SHA-256 must all be present. For
        // example, --fallback-version and --fallback-url alone give FallbackIncomplete.
        if (request.fallbackVersion.empty() || request.fallbackUrl.empty() || request.fallbackSize.empty() ||
            request.fallbackSha256.empty())
            return ToolFailure{Fail(Reason::FallbackIncomplete), std::string()};
        if (!ParseDecimal(request.fallbackSize.data(), request.fallbackSize.size(), UINT64_MAX, rollout.size))
            return About("--fallback-size " + request.fallbackSize, Fail(Reason::SizeOptionMalformed));
        if (!ParseSha256Hex(request.fallbackSha256.data(), request.fallbackSha256.size(), rollout.sha256))
            return About("--fallback-sha256 " + request.fallbackSha256, Fail(Reason::HashOptionMalformed));
        rollout.version = request.fallbackVersion;
        rollout.url = request.fallbackUrl;
        // Every mirror is checked before any is stored, so a refused mirror leaves
        // `rollout.mirrors` untouched.
        for (const std::string& mirror : request.fallbackMirrors) {
            const Failure failure = CheckPackagePlace(mirror);
            if (failure.failed())
                return About("--fallback-mirror " + mirror, failure);
        }
        rollout.mirrors = request.fallbackMirrors;
    }
    // Without a fallback, `rollout.version` is empty and this text goes unused, because the
    // refusal below is then laid on --rollout instead.
    const std::string fallback = "the fallback release " + rollout.version;
    // The rollout is checked against the release's own version.
    Failure failure = CheckRolloutFields(rollout, version);
    if (failure.failed())
        return About(fallbackGiven ? fallback : "--rollout " + request.percent, failure);
    if (!fallbackGiven)
        return ToolFailure{};
    // Its names are kept on a server as the release's own are.
    return CheckKeptRelease(rollout.version, rollout.url, "the fallback's ");
}

Failure Sign(const P256PrivateKey& key, ReleaseFields& fields)
{
    // The statement comes from what Renewer reads in the unsigned record, so
    // the signature covers exactly the values it will check.
    VersionInfo info;
    // The record is read back before any signature is set, so `info` holds what Renewer's parser
    // takes from the unsigned text.
    if (!RecordReadsBack(WriteRecordText(fields), fields, info))
        return Fail(Reason::RecordNotReadBack);
    const std::string statement = ReleaseStatement(info);
    // SignP256 runs only when hashing succeeded, and it yields the raw r and s in `rs`.
    unsigned char digest[kSha256Size];
    unsigned char rs[kSignatureSize];
    Failure failure = Sha256Digest(statement.data(), statement.size(), digest, Reason::CryptoFailed);
    if (!failure.failed())
        failure = SignP256(key, digest, rs);
    if (failure.failed())
        return failure;
    unsigned char der[kMaxDerSignatureSize];
    // EncodeDerSignature fills `der` and returns a length. Only that many bytes are Base64-encoded
    // into the signature field.
    fields.signature = EncodeBase64(der, EncodeDerSignature(rs, der));
    return kSuccess;
}

}  // namespace

Failure ReadSequenceOption(const std::string& text, uint64_t& sequence)
{
    // The failure carries kMaxReleaseSequence so that the message can state the largest value
    // accepted.
    if (!ParseReleaseSequence(text.data(), text.size(), sequence))
        return Fail(Reason::SequenceOptionMalformed, kMaxReleaseSequence);
    return kSuccess;
}

ToolFailure LoadSigningKey(const RecordRequest& request, bool& signing, P256PrivateKey& key)
{
    // A key is loaded only when a private key path is given. An empty pass path means an
    // unencrypted key file.
    signing = !request.privateKeyPath.empty();
    if (!signing)
        return ToolFailure{};
    return ReadPrivateKeyFile(request.privateKeyPath, request.passPath, key);
}

ToolFailure MakeRecord(const RecordRequest& request, const P256PrivateKey* key, std::string& record)
{
    // One reading of the clock serves the default expiry, the past-expiry refusal and the
    // signed-record check alike.
    const UtcTime now = CurrentUtcTime();
    ReleaseFields fields = {};
    fields.version = request.version;
    fields.url = request.url;
    // An expiry by default: without one, anyone on a player's path could
    // serve this record for ever and hide every later release. An expired
    // record no longer keeps players from the launcher they have.
    fields.expires = request.expires;
    // An explicit --expires takes precedence over --no-expiry. The default is computed from `now`
    // only when neither is given.
    if (fields.expires.empty() && !request.noExpiry)
        fields.expires = WriteUtcTime(DefaultExpiry(now));
    fields.product = request.product;
    fields.mirrors = request.mirrors;
    const ToolFailure unkept = CheckKeptRelease(fields.version, fields.url, "the ");
    if (unkept.failed())
        return unkept;
    Failure failure = kSuccess;
    // An empty --sequence leaves the sequence as the zero-initialised fields set it.
    if (!request.sequence.empty()) {
        failure = ReadSequenceOption(request.sequence, fields.sequence);
        if (failure.failed())
            return About("--sequence " + request.sequence, failure);
    }
    if (!fields.product.empty() && !IsProductId(fields.product))
        return About("--product " + fields.product, Fail(Reason::ProductOptionMalformed, kProductIdMost));
    for (const std::string& mirror : fields.mirrors) {
        failure = CheckPackagePlace(mirror);
        if (failure.failed())
            return About("--mirror " + mirror, failure);
    }
    failure = CheckRecordFields(fields);
    if (failure.failed())
        return ToolFailure{failure, std::string()};
    const ToolFailure refused = ReadRolloutRequest(request.rollout, fields.version, fields.rollout);
    if (refused.failed())
        return refused;
    UtcTime expires;
    // This step refuses only an expiry that parses and is not later than `now`; an expiry equal to
    // `now` is refused as ExpiryPassed.
    if (!fields.expires.empty() && ParseUtcTime(fields.expires.data(), fields.expires.size(), expires) &&
        !IsLater(expires, now))
        return About("--expires " + fields.expires, Fail(Reason::ExpiryPassed));
    // Without a package path, size and hash come from `request.package` as given. Otherwise the
    // file is measured and its facts are used.
    if (request.packagePath.empty()) {
        fields.size = request.package.size;
        std::memcpy(fields.sha256, request.package.sha256, sizeof fields.sha256);
    } else {
        failure = MeasurePackage(request.packagePath, fields);
        if (failure.failed())
            return About(request.packagePath, failure);
    }

    if (key != nullptr) {
        failure = Sign(*key, fields);
        if (failure.failed())
            return About("signing", failure);
    }
    // The record is written again after signing so that the text carries the signature, and
    // reading it back confirms the parser accepts this final form.
    const std::string text = WriteRecordText(fields);
    VersionInfo info;
    if (!RecordReadsBack(text, fields, info))
        return ToolFailure{Fail(Reason::RecordNotReadBack), std::string()};
    if (key != nullptr) {
        // The check uses the PEM of the signing key's own public key, for the record's product and
        // at the same `now`, as Renewer would check it.
        const std::string keyText = WritePublicKeyPem(key->publicKey);
        failure = CheckSignedRelease(keyText.data(), keyText.size(), fields.product, info, now);
        if (failure.failed())
            return About("the signed record does not pass Renewer's check", failure);
    }
    // `record` is assigned only here, so any failure leaves the caller's string untouched.
    record = text;
    return ToolFailure{};
}
