#pragma once
#include "keys/crypto_sizes.h"
#include "keys/der_signature.h"
#include "diagnosis/failure.h"
#include "text/utc_time.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kLatestVersionFieldSize = 20;
constexpr size_t kLauncherUrlFieldSize = 200;
// latestVersion, remoteLatestLauncherUrl and the fallback release's version
// and URL are looked for only this far: room for every key a record carries
// at its longest, a staged rollout's and a signature included, with notes
// above them, and still well within the record's 64 KiB body cap.
constexpr size_t kVersionRecordExamined = 4096;

// What the record says the package must be. Either key is optional; a key
// that is there with a value that cannot be checked makes the record
// `malformed`, and then no package may pass.
struct PackageCheck {
    bool sizeNamed;
    uint64_t size;
    bool sha256Named;
    unsigned char sha256[kSha256Size];
    bool malformed;
};

// The most characters a product id has (record/release_product.h).
constexpr size_t kProductIdMost = 64;

// What the record says of its own signature. Like the package keys, a key
// that is there with a value that cannot be read is `malformed`. Only a
// Renewer.exe that carries public keys looks at these.
struct ReleaseSignature {
    bool signatureNamed;
    bool signatureMalformed;
    unsigned char rs[kSignatureSize];
    bool expiresNamed;
    bool expiresMalformed;
    char expires[kUtcTimeTextLength + 1];  // as the record writes it
    UtcTime expiresAt;
    bool sequenceNamed;
    bool sequenceMalformed;
    uint64_t sequence;  // 1 to 2^63 - 1 when named and well-formed
    // The product the release is for, when named and well-formed.
    bool productNamed;
    bool productMalformed;
    char product[kProductIdMost + 1];
};

// Further places of the package: remoteLatestLauncherMirror1 to 3.
constexpr size_t kMostPackageMirrors = 3;

// The release a staged rollout gives the players outside its stage, read by
// the rules of the latest release's keys of the same kind.
struct FallbackRelease {
    char version[kLatestVersionFieldSize];
    char url[kLauncherUrlFieldSize];
    PackageCheck package;  // never malformed in a record that parsed
    // Mirror N in mirrors[N - 1], remoteFallbackLauncherMirrorN; empty when
    // the record names none.
    char mirrors[kMostPackageMirrors][kLauncherUrlFieldSize];
};

// A staged rollout: `percent` of the players get the latest release, the
// others the fallback. Read only when the rollout key is in the record; the
// fallback is used only below 100.
constexpr uint64_t kWholeRollout = 100;
struct RolloutInfo {
    bool named;
    uint64_t percent;  // 0 to 100
    FallbackRelease fallback;
};

// What the server offers. A field whose key the record lacks keeps its value,
// which the caller starts as empty.
struct VersionInfo {
    char latestVersion[kLatestVersionFieldSize];
    char remoteLatestLauncherUrl[kLauncherUrlFieldSize];
    // Mirror N in mirrors[N - 1]; empty when the record names none.
    char mirrors[kMostPackageMirrors][kLauncherUrlFieldSize];
    PackageCheck package;
    ReleaseSignature signature;
    RolloutInfo rollout;
};

// "remoteLatestLauncherMirror1" for mirror 1, and so on.
std::string PackageMirrorKey(size_t number);
// "remoteFallbackLauncherMirror1" for the fallback's mirror 1, and so on.
std::string FallbackMirrorKey(size_t number);

void ClearVersionInfo(VersionInfo& info);

// Fills `info` from the whole record as received. Fails, with `info`
// unusable, when latestVersion, remoteLatestLauncherUrl or a mirror holds a value too
// long for its field (cutting it or dropping it would record a version the
// server never named), when latestVersion holds a control byte (below
// 0x20, or 0x7F), which the version file cannot give back, or when a
// rollout's keys break their rules (RolloutMalformed).
Failure ParseVersionRecord(const char* data, size_t length, VersionInfo& info);

enum class KeyLookup { Absent, Found, TooLong };

// One key's rule: the first occurrence of `key` anywhere in text[0, length),
// "=" right after it, white space skipped, the value up to the next white
// space. `value` receives it with a terminator when it fits `valueSize`
// bytes; a key without "=" or without a value counts as absent.
KeyLookup FindRecordValue(const char* text, size_t length, const char* key, char* value, size_t valueSize,
                          size_t& valueLength);

// remoteLatestLauncherSequence (and the kept sequence): a decimal number
// from 1 to 2^63 - 1 in its one form, no sign, no leading zeros, so that the
// value and the signed text agree.
constexpr uint64_t kMaxReleaseSequence = 9223372036854775807u;
bool ParseReleaseSequence(const char* text, size_t length, uint64_t& sequence);

// remoteLatestLauncherRollout: a whole percentage from 0 to 100 in its one
// form, no sign, no leading zeros.
bool ParseRolloutPercent(const char* text, size_t length, uint64_t& percent);

// remoteLatestLauncherSha256: exactly 64 hexadecimal digits, either case.
bool ParseSha256Hex(const char* text, size_t length, unsigned char digest[kSha256Size]);
