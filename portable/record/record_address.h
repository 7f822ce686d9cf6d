#pragma once
#include "diagnosis/failure.h"
#include "record/package_url.h"
#include "record/server_address.h"

#include <cstddef>
#include <string>

// Where the version record is, as config.dat says: a server (host and port
// lines), asked over Winsock for the record's fixed path, or the record's
// whole URL, fetched through WinHTTP.
struct RecordAddress {
    bool isUrl;
    HttpUrl url;           // when isUrl
    ServerAddress server;  // when not: the two-line form, usable
};

// Reads config.dat (`text` after text-mode decoding). A first line that
// begins with a scheme is the record's URL: RecordUrlMalformed when it is no
// http(s) URL or does not fit the host field. Otherwise the two-line form:
// ConfigUnusable when its host is empty or its port 0.
Failure ParseRecordAddress(const std::string& text, RecordAddress& address);

// Where remoteLatestLauncherUrl points, given where the record came from:
// an absolute URL as ReadPackageLocation reads it; a path on the record's
// server (two-line form), or resolved against the record's URL.
Failure LocatePackage(const RecordAddress& record, const char* value, size_t length, PackageLocation& location);
