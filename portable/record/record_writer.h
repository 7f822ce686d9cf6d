#pragma once
// What the publisher tool writes: a version record that Renewer reads back
// exactly as it was meant.
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <cstdint>
#include <string>
#include <vector>

// A staged rollout in a record: the share of players who get the release
// and, when `version` is not empty, the release the others get. The
// fallback is written with its four keys, also at 100, so that a completed
// rollout can still be halted.
struct RolloutFields {
    bool named = false;
    uint64_t percent = kWholeRollout;
    std::string version;  // the fallback's; empty: none
    std::string url;
    uint64_t size = 0;
    unsigned char sha256[kSha256Size] = {};
    std::vector<std::string> mirrors;  // the fallback's further places, mirror 1 first
};

struct ReleaseFields {
    std::string version;
    std::string url;
    uint64_t size;
    unsigned char sha256[kSha256Size];
    std::string expires;    // empty: none
    uint64_t sequence = 0;  // 0: none
    std::string product;    // empty: none
    std::vector<std::string> mirrors;  // the package's further places, mirror 1 first
    std::string signature;  // the base64 value; empty: unsigned
    RolloutFields rollout;
};

// Why `place` (the package's URL or a mirror) cannot stand in a record, or
// none: a path beginning with "/" or an absolute URL Renewer fetches.
Failure CheckPackagePlace(const std::string& place);

// Why `fields` cannot stand in a record (a publisher reason), or none:
// a version of 1 to 19 and a path of 1 to 199 printable ASCII characters
// without blanks (the record's values end at white space, and Renewer sends
// the path as it stands), the path beginning with "/", an expiry in its one
// form; each mirror as the path.
Failure CheckRecordFields(const ReleaseFields& fields);

// Why the rollout cannot stand in a record, or none: a percentage from 0 to
// 100 (RolloutOptionMalformed), below 100 a fallback (FallbackIncomplete),
// and a fallback whose version and path follow the rules of the release's
// own, under another version than `release` (FallbackSameVersion); each of
// its mirrors as its path, and none without a fallback (FallbackIncomplete).
Failure CheckRolloutFields(const RolloutFields& rollout, const std::string& release);

// A path segment that names a version or a file in a published path: letters,
// digits and . _ + - only, and not "." or "..". Nothing in it needs escaping
// in a URL or is refused in a Windows file name.
bool IsPlainPathSegment(const std::string& segment);

// The record: one key a line, LF line ends, the rollout's keys after the
// release's, the signature last.
std::string WriteRecordText(const ReleaseFields& fields);

// True when Renewer's parser reads `record` back as `fields`: no value lost
// (no more than kMostPackageMirrors mirrors, the fallback's as the latest's),
// cut or shadowed by a key name inside another value. `info` receives what
// it read.
bool RecordReadsBack(const std::string& record, const ReleaseFields& fields, VersionInfo& info);
