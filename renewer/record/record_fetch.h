#pragma once
#include "diagnosis/failure.h"
#include "record/record_address.h"
#include "record/version_record.h"

#include <functional>

// Judges a record that parsed, as served from `servedFrom`: whether it may
// be acted on (its signature, product, sequence and expiry).
using RecordJudge = std::function<Failure(const RecordAddress& servedFrom, const VersionInfo& info)>;

// Fetches the version record from where config.dat names it, into memory,
// fills `info` from it and has `judge` pass it; nothing is written to the
// game folder, which may be read-only. The two-line form asks the server
// over Winsock for the record's fixed path, as it always has; a record URL
// goes through WinHTTP, with the player's proxy, certificates checked and
// redirects followed as for a package at an absolute URL. Either way with
// the record's bounds and retries. Each attempt is the whole of it: fetched,
// parsed and judged. With further record URLs, an attempt that fails at one
// moves the next to the next URL (see DecideRetry), the first record judged
// good wins, and every one must pass the same judge. `servedFrom` is then
// where that record came from: its package paths resolve against it.
Failure FetchVersionInfo(const RecordAddress& address, const RecordJudge& judge, VersionInfo& info,
                         RecordAddress& servedFrom);
