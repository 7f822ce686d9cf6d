#pragma once
#include "diagnosis/failure.h"
#include "record/record_address.h"
#include "record/signed_release.h"
#include "record/version_record.h"

#include <string>

// The installed launcher version; empty when the file is missing or unreadable.
std::string ReadLocalVersion();

// Where the version record is, as config.dat says (see ParseRecordAddress);
// a missing file reads as empty: ConfigUnusable.
Failure ReadRecordAddress(RecordAddress& address);

// Replaces the version file's content with `version`, no line end added.
Failure WriteLocalVersion(const std::string& version);

// The highest release sequence this game has accepted; absent on a new
// install. A hold on the file is waited out; a file that still cannot be
// read is KeptSequenceUnreadable, and one that does not read as a sequence
// counts as absent (KeptSequenceUnusable says so): see JudgeKeptSequence.
Failure ReadKeptSequence(KeptSequence& kept);

// Keeps `sequence` as the highest accepted, waiting out a hold on the file.
// Written through a scratch file and a rename: a crash must never leave a
// part of it, whose digits could read as a lower sequence.
Failure KeepSequence(uint64_t sequence);
