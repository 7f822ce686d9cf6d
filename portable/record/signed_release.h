#pragma once
#include "diagnosis/failure.h"
#include "text/utc_time.h"
#include "record/version_record.h"

#include <string>

// The text a publisher signs for a release: the values Renewer parsed from
// the record, one per line (see the .cpp). Meaningful once
// JudgeSignedRecordShape passed.
std::string ReleaseStatement(const VersionInfo& info);

// Whether the record holds everything a signed release must: the version,
// the path, the package's size and SHA-256 and the signature, all usable, an
// expiry, a sequence and a product, if any, each in its one form, and below
// a whole rollout the fallback's size and SHA-256.
Failure JudgeSignedRecordShape(const VersionInfo& info);

// A record that names an expiry is good only before it.
Failure JudgeExpiry(const VersionInfo& info, const UtcTime& now);

// The highest release sequence a game has accepted; none on a new install.
struct KeptSequence {
    bool present;
    uint64_t sequence;
};

// The kept sequence from what reading releaseSequence.txt gave: `read` is
// the small-file read's result (FileUnreadable with the Win32 error as its
// a, or FileTooLarge), `text` the file's bytes when it read. Only a file
// that is not there (error 2 or 3) is a new install's, absent without a
// word. Any other failure to read it, a hold that outlasted the wait
// included, is KeptSequenceUnreadable (a = the Win32 error): the record must
// then be refused, since a replayed one would pass and its lower number be
// kept over the real one. A file that reads but holds no sequence counts as
// absent, and KeptSequenceUnusable says so.
Failure JudgeKeptSequence(const Failure& read, const std::string& text, KeptSequence& kept);

enum class SequenceVerdict { Accept, AcceptAndKeep, Refuse };

struct SequenceDecision {
    SequenceVerdict verdict;
    Failure failure;  // why, when refused
};

// A verified record's sequence against the kept one. A release signed
// earlier carries a lower sequence, and replaying it would take players back
// to a launcher with the holes the newer one closed: refused, and so is a
// record without a sequence once one is kept. An equal sequence passes; a
// higher one, or any on a new install (trust on first use), is to be kept.
SequenceDecision JudgeReleaseSequence(const KeptSequence& kept, const ReleaseSignature& signature);

// The sequence a new record gets when none is given: above the published
// one (`published`, 0: none), and at least the clock's seconds since 1970, so
// that a fresh web root, a second signing machine or a restored backup still
// numbers above every record published before; two records in one second
// still step by one. PublishedSequenceHighest when nothing is above.
Failure NextReleaseSequence(uint64_t published, uint64_t nowSeconds, uint64_t& next);
