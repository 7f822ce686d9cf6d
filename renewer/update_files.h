#pragma once
#include "diagnosis/failure.h"
#include "record/record_address.h"
#include "record/signed_release.h"
#include "record/version_record.h"

#include <string>

// Where the version record is, as config.dat says (see ParseRecordAddress);
// a missing file reads as empty: ConfigUnusable.
Failure ReadRecordAddress(RecordAddress& address);

// The highest release sequence this game has accepted; absent on a new
// install. A file that does not read as a sequence counts as absent, and the
// failure (KeptSequenceUnusable) says so.
Failure ReadKeptSequence(KeptSequence& kept);

// Keeps `sequence` as the highest accepted. Written through a scratch file
// and a rename: a crash must never leave a part of it, whose digits could
// read as a lower sequence.
Failure KeepSequence(uint64_t sequence);
