#pragma once
#include "failure.h"
#include "version_record.h"

// When Renewer.exe carries public keys, the record must be a signed release
// that verifies under one of them and has not expired; without keys every
// record passes, as before keys existed.
Failure VerifyReleaseRecord(const VersionInfo& remote);
