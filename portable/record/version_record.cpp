#include "record/version_record.h"

#include "record/package_url.h"
#include "record/release_product.h"
#include "text/ascii.h"
#include "text/decimal.h"

#include <cstring>

/* Remote version record: free text in any layout. Recognised keys:
       latestVersion=<value>                                  up to 19 characters
       remoteLatestLauncherUrl=<value>                        up to 199 characters
       remoteLatestLauncherMirror1=<value>                    optional, as the URL; so are
       remoteLatestLauncherMirror2=<value>                    mirrors 2 and 3, each on its own
       remoteLatestLauncherMirror3=<value>
       remoteLatestLauncherSize=<decimal length in bytes>     optional
       remoteLatestLauncherSha256=<64 hexadecimal digits>     optional
       remoteLatestLauncherSignature=<base64 of a DER ECDSA signature>  optional
       remoteLatestLauncherExpires=<YYYY-MM-DDTHH:MM:SSZ>     optional
       remoteLatestLauncherSequence=<1 to 2^63 - 1, no sign, no leading zeros>  optional
       remoteLatestLauncherProduct=<1 to 64 of A-Z a-z 0-9 . _ ->  optional
       remoteLatestLauncherRollout=<0 to 100, no sign, no leading zeros>        optional
       remoteFallbackLauncherVersion=<value>                  up to 19 characters
       remoteFallbackLauncherUrl=<value>                      up to 199 characters
       remoteFallbackLauncherSize=<decimal length in bytes>   optional
       remoteFallbackLauncherSha256=<64 hexadecimal digits>   optional
       remoteFallbackLauncherMirror1=<value>                  optional, as the fallback's URL;
       remoteFallbackLauncherMirror2=<value>                  so are mirrors 2 and 3
       remoteFallbackLauncherMirror3=<value>
   A key is found at its first occurrence, also inside a longer word; "=" must
   follow it at once; white space (line ends included) after "=" is skipped;
   the value runs to the next white space or the end of the text. Values are
   taken byte for byte: no quoting, escaping or comments.
   latestVersion and remoteLatestLauncherUrl are looked for in the first
   kVersionRecordExamined (4096) bytes, up to the first NUL among them, the
   mirrors in the whole record; a
   value too long for its field makes the record unusable, and so does a
   latestVersion holding a control byte. The package, signature, expiry,
   sequence and product keys are looked for in the whole record, NULs
   included, so notes above them cannot switch the checks off; they fail
   closed: once the key is in the text, a value that is missing or malformed
   marks it malformed instead of being ignored.
   The rollout key, too, counts anywhere in the record: a rollout that notes
   pushed out of sight would give the latest release to every player. Only
   with it are the fallback keys read, each by the rule of the latest
   release's key of its kind (the version and the URL in the examined bytes,
   the size, the hash and the mirrors anywhere), and every one that breaks its rule makes
   the record unusable, since no player could be given that release; below
   100 the fallback's version and URL are required. Without the rollout key
   the fallback keys mean nothing. */

namespace {

size_t FindBytes(const char* text, size_t length, const char* needle, size_t needleLength)
{
    if (needleLength == 0 || needleLength > length)
        return length;
    for (size_t i = 0; i + needleLength <= length; ++i) {
        if (std::memcmp(text + i, needle, needleLength) == 0)
            return i;
    }
    return length;
}

bool FindField(const char* text, size_t length, const char* key, char* field, size_t fieldSize,
               Failure& failure)
{
    size_t valueLength = 0;
    if (FindRecordValue(text, length, key, field, fieldSize, valueLength) == KeyLookup::TooLong) {
        failure = Fail(Reason::RecordValueTooLong, valueLength, fieldSize - 1);
        return false;
    }
    return true;
}

// The version is stored in a text-mode file and compared with what reads
// back: a 0x1A ends that read early, and other control bytes are no part of
// any version a publisher means. Such a version would never match itself and
// every run would install the package again.
Failure CheckVersionBytes(const char* version)
{
    for (size_t i = 0; version[i] != '\0'; ++i) {
        const unsigned char byte = static_cast<unsigned char>(version[i]);
        if (byte < 0x20 || byte == 0x7F)
            return Fail(Reason::VersionControlByte, byte, i);
    }
    return kSuccess;
}

// A key that is present must hold a value its parser accepts.
template <typename Parse>
void ReadStrictKey(const char* text, size_t length, const char* key, bool& named, bool& malformed, Parse parse)
{
    if (FindBytes(text, length, key, std::strlen(key)) == length)
        return;
    named = true;
    // Room for the longest value (a signature, 96 characters) and more, so an
    // over-long value is caught.
    char value[128];
    size_t valueLength = 0;
    if (FindRecordValue(text, length, key, value, sizeof value, valueLength) != KeyLookup::Found ||
        !parse(value, valueLength))
        malformed = true;
}

// remoteLatestLauncherProduct, which binds a signed release to one game.
void ReadProductKey(const char* text, size_t length, ReleaseSignature& signature)
{
    ReadStrictKey(text, length, "remoteLatestLauncherProduct", signature.productNamed, signature.productMalformed,
                  [&signature](const char* value, size_t valueLength) {
                      if (!IsProductId(value, valueLength))
                          return false;
                      std::memcpy(signature.product, value, valueLength + 1);
                      return true;
                  });
}

Failure RolloutFailure(RolloutKey key, RolloutFault fault)
{
    return Fail(Reason::RolloutMalformed, static_cast<uint64_t>(key), static_cast<uint64_t>(fault));
}

// A fallback value read like latestVersion or remoteLatestLauncherUrl.
Failure FindFallbackField(const char* text, size_t examined, const char* key, char* field, size_t fieldSize,
                          RolloutKey which)
{
    size_t valueLength = 0;
    if (FindRecordValue(text, examined, key, field, fieldSize, valueLength) == KeyLookup::TooLong)
        return RolloutFailure(which, RolloutFault::TooLong);
    return kSuccess;
}

Failure ParseRolloutKeys(const char* data, size_t length, size_t examined, RolloutInfo& rollout)
{
    bool named = false;
    bool malformed = false;
    ReadStrictKey(data, length, "remoteLatestLauncherRollout", named, malformed,
                  [&rollout](const char* value, size_t valueLength) {
                      return ParseRolloutPercent(value, valueLength, rollout.percent);
                  });
    if (!named)
        return kSuccess;
    rollout.named = true;
    if (malformed)
        return RolloutFailure(RolloutKey::Rollout, RolloutFault::Malformed);

    FallbackRelease& fallback = rollout.fallback;
    Failure failure = FindFallbackField(data, examined, "remoteFallbackLauncherVersion", fallback.version,
                                        sizeof fallback.version, RolloutKey::FallbackVersion);
    if (!failure.failed() && CheckVersionBytes(fallback.version).failed())
        failure = RolloutFailure(RolloutKey::FallbackVersion, RolloutFault::ControlByte);
    if (!failure.failed())
        failure = FindFallbackField(data, examined, "remoteFallbackLauncherUrl", fallback.url, sizeof fallback.url,
                                    RolloutKey::FallbackUrl);
    if (failure.failed())
        return failure;
    PackageLocation location;
    if (fallback.url[0] != '\0' && ReadPackageLocation(fallback.url, std::strlen(fallback.url), location).failed())
        return RolloutFailure(RolloutKey::FallbackUrl, RolloutFault::UrlUnusable);
    // The fallback's mirrors, like the latest's, anywhere in the record.
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        const RolloutKey which = static_cast<RolloutKey>(static_cast<int>(RolloutKey::FallbackMirror1) + i);
        char* const mirror = fallback.mirrors[i];
        failure = FindFallbackField(data, length, FallbackMirrorKey(i + 1).c_str(), mirror, sizeof fallback.mirrors[i],
                                    which);
        if (failure.failed())
            return failure;
        if (mirror[0] != '\0' && ReadPackageLocation(mirror, std::strlen(mirror), location).failed())
            return RolloutFailure(which, RolloutFault::UrlUnusable);
    }

    PackageCheck& check = fallback.package;
    bool sizeMalformed = false;
    bool hashMalformed = false;
    ReadStrictKey(data, length, "remoteFallbackLauncherSize", check.sizeNamed, sizeMalformed,
                  [&check](const char* value, size_t valueLength) {
                      return ParseDecimal(value, valueLength, UINT64_MAX, check.size);
                  });
    ReadStrictKey(data, length, "remoteFallbackLauncherSha256", check.sha256Named, hashMalformed,
                  [&check](const char* value, size_t valueLength) {
                      return ParseSha256Hex(value, valueLength, check.sha256);
                  });
    if (sizeMalformed)
        return RolloutFailure(RolloutKey::FallbackSize, RolloutFault::Malformed);
    if (hashMalformed)
        return RolloutFailure(RolloutKey::FallbackSha256, RolloutFault::Malformed);

    if (rollout.percent < kWholeRollout) {
        if (fallback.version[0] == '\0')
            return RolloutFailure(RolloutKey::FallbackVersion, RolloutFault::Missing);
        if (fallback.url[0] == '\0')
            return RolloutFailure(RolloutKey::FallbackUrl, RolloutFault::Missing);
    }
    return kSuccess;
}

}  // namespace

bool ParseRolloutPercent(const char* text, size_t length, uint64_t& percent)
{
    return ParseCanonicalDecimal(text, length, kWholeRollout, percent);
}

bool ParseSha256Hex(const char* text, size_t length, unsigned char digest[kSha256Size])
{
    if (length != 64)
        return false;
    unsigned char bytes[kSha256Size];
    for (size_t i = 0; i < 64; ++i) {
        const int nibble = HexDigitValue(text[i]);
        if (nibble < 0)
            return false;
        bytes[i / 2] = static_cast<unsigned char>(i % 2 == 0 ? nibble << 4 : bytes[i / 2] | nibble);
    }
    std::memcpy(digest, bytes, sizeof bytes);
    return true;
}

bool ParseReleaseSequence(const char* text, size_t length, uint64_t& sequence)
{
    uint64_t value = 0;
    if (!ParseCanonicalDecimal(text, length, kMaxReleaseSequence, value) || value == 0)
        return false;
    sequence = value;
    return true;
}

std::string PackageMirrorKey(size_t number)
{
    return "remoteLatestLauncherMirror" + std::to_string(number);
}

std::string FallbackMirrorKey(size_t number)
{
    return "remoteFallbackLauncherMirror" + std::to_string(number);
}

void ClearVersionInfo(VersionInfo& info)
{
    std::memset(&info, 0, sizeof info);
}

KeyLookup FindRecordValue(const char* text, size_t length, const char* key, char* value, size_t valueSize,
                          size_t& valueLength)
{
    const size_t keyLength = std::strlen(key);
    const size_t keyAt = FindBytes(text, length, key, keyLength);
    if (keyAt == length)
        return KeyLookup::Absent;
    size_t i = keyAt + keyLength;
    if (i >= length || text[i] != '=')
        return KeyLookup::Absent;
    ++i;
    while (i < length && IsCSpace(text[i]))
        ++i;
    const size_t valueStart = i;
    while (i < length && !IsCSpace(text[i]))
        ++i;
    valueLength = i - valueStart;
    if (valueLength == 0)
        return KeyLookup::Absent;
    if (valueLength >= valueSize)
        return KeyLookup::TooLong;
    std::memcpy(value, text + valueStart, valueLength);
    value[valueLength] = '\0';
    return KeyLookup::Found;
}

Failure ParseVersionRecord(const char* data, size_t length, VersionInfo& info)
{
    size_t examined = length < kVersionRecordExamined ? length : kVersionRecordExamined;
    const void* nul = std::memchr(data, '\0', examined);
    if (nul != nullptr)
        examined = static_cast<size_t>(static_cast<const char*>(nul) - data);

    Failure failure;
    if (!FindField(data, examined, "latestVersion", info.latestVersion, sizeof info.latestVersion, failure) ||
        !FindField(data, examined, "remoteLatestLauncherUrl", info.remoteLatestLauncherUrl,
                   sizeof info.remoteLatestLauncherUrl, failure))
        return failure;
    failure = CheckVersionBytes(info.latestVersion);
    if (failure.failed())
        return failure;
    // A signed record with a rollout, its fallback and three mirrors of 199
    // characters, below notes, may run past the examined bytes: the mirrors
    // are looked for in the whole record.
    for (size_t i = 0; i < kMostPackageMirrors; ++i) {
        if (!FindField(data, length, PackageMirrorKey(i + 1).c_str(), info.mirrors[i], sizeof info.mirrors[i],
                       failure))
            return failure;
    }

    PackageCheck& check = info.package;
    ReadStrictKey(data, length, "remoteLatestLauncherSize", check.sizeNamed, check.malformed,
                   [&check](const char* value, size_t valueLength) {
                       return ParseDecimal(value, valueLength, UINT64_MAX, check.size);
                   });
    ReadStrictKey(data, length, "remoteLatestLauncherSha256", check.sha256Named, check.malformed,
                   [&check](const char* value, size_t valueLength) {
                       return ParseSha256Hex(value, valueLength, check.sha256);
                   });

    ReleaseSignature& signature = info.signature;
    ReadStrictKey(data, length, "remoteLatestLauncherSignature", signature.signatureNamed,
                  signature.signatureMalformed, [&signature](const char* value, size_t valueLength) {
                      return DecodeSignatureText(value, valueLength, signature.rs);
                  });
    ReadStrictKey(data, length, "remoteLatestLauncherExpires", signature.expiresNamed, signature.expiresMalformed,
                  [&signature](const char* value, size_t valueLength) {
                      if (!ParseUtcTime(value, valueLength, signature.expiresAt))
                          return false;
                      std::memcpy(signature.expires, value, valueLength + 1);
                      return true;
                  });
    ReadStrictKey(data, length, "remoteLatestLauncherSequence", signature.sequenceNamed,
                  signature.sequenceMalformed, [&signature](const char* value, size_t valueLength) {
                      return ParseReleaseSequence(value, valueLength, signature.sequence);
                  });
    ReadProductKey(data, length, signature);
    return ParseRolloutKeys(data, length, examined, info.rollout);
}
