#pragma once
// What the publisher tool writes: a version record that Renewer reads back
// exactly as it was meant.
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <cstdint>
#include <string>

struct ReleaseFields {
    std::string version;
    std::string url;
    uint64_t size;
    unsigned char sha256[kSha256Size];
    std::string expires;    // empty: none
    uint64_t sequence = 0;  // 0: none
    std::string product;    // empty: none
    std::string signature;  // the base64 value; empty: unsigned
};

// Why `fields` cannot stand in a record (a publisher reason), or none:
// a version of 1 to 19 and a path of 1 to 199 printable ASCII characters
// without blanks (the record's values end at white space, and Renewer sends
// the path as it stands), the path beginning with "/", an expiry in its one
// form.
Failure CheckRecordFields(const ReleaseFields& fields);

// A path segment that names a version or a file in a published path: letters,
// digits and . _ + - only, and not "." or "..". Nothing in it needs escaping
// in a URL or is refused in a Windows file name.
bool IsPlainPathSegment(const std::string& segment);

// The record: one key a line, LF line ends, the signature last.
std::string WriteRecordText(const ReleaseFields& fields);

// True when Renewer's parser reads `record` back as `fields`: no value lost,
// cut or shadowed by a key name inside another value. `info` receives what
// it read.
bool RecordReadsBack(const std::string& record, const ReleaseFields& fields, VersionInfo& info);
