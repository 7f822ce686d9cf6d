#pragma once
#include "failure.h"
#include "utc_time.h"
#include "version_record.h"

#include <string>

// The text a publisher signs for a release: the values Renewer parsed from
// the record, one per line (see the .cpp). Meaningful once
// JudgeSignedRecordShape passed.
std::string ReleaseStatement(const VersionInfo& info);

// Whether the record holds everything a signed release must: the version,
// the path, the package's size and SHA-256 and the signature, all usable, and
// an expiry, if any, in its one form.
Failure JudgeSignedRecordShape(const VersionInfo& info);

// A record that names an expiry is good only before it.
Failure JudgeExpiry(const VersionInfo& info, const UtcTime& now);
