#pragma once
#include "diagnosis/failure.h"
#include "record/version_record.h"

// When Renewer.exe carries public keys, the record must be a signed release
// that verifies under one of them, is for the product Renewer.exe is stamped
// with (if any), has not expired and does not go back behind the highest
// release sequence the game has accepted (a kept sequence that cannot be
// read refuses it); a higher one is kept then (a failure to keep it is
// diagnosed, and the run goes on). RecordExpired only for a record that
// passed every check before its expiry. Without keys every record passes, as
// before keys existed.
Failure AcceptSignedRelease(const VersionInfo& remote);
