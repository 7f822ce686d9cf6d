#pragma once
#include "diagnosis/failure.h"
#include "record/record_address.h"
#include "record/version_record.h"

// Fetches the version record from where config.dat names it, into memory,
// and fills the fields it names; nothing is written to the game folder,
// which may be read-only. The two-line form asks the server over Winsock
// for the record's fixed path, as it always has; a record URL goes through
// WinHTTP, with the player's proxy, certificates checked and redirects
// followed as for a package at an absolute URL. Either way with the
// record's bounds and retries.
Failure FetchVersionInfo(const RecordAddress& address, VersionInfo& info);
