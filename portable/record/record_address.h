#pragma once
#include "diagnosis/failure.h"
#include "record/package_url.h"
#include "record/server_address.h"

#include <cstddef>
#include <string>
#include <vector>

// The most further places of the record config.dat may name after its URL.
constexpr size_t kMostFurtherRecordUrls = 3;

// Where the version record is, as config.dat says: a server (host and port
// lines), asked over Winsock for the record's fixed path, or the record's
// whole URL, fetched through WinHTTP, and further URLs of the same record,
// tried in turn when the first fails.
struct RecordAddress {
    bool isUrl;
    HttpUrl url;                       // when isUrl: the first place
    std::vector<HttpUrl> furtherUrls;  // when isUrl: the others, in order
    ServerAddress server;              // when not: the two-line form, usable
};

// Reads config.dat (`text` after text-mode decoding). A first line that
// begins with a scheme is the record's URL, and so is each further line that
// begins with one: RecordUrlMalformed when one is no http(s) URL or does not
// fit the host field, or when more than kMostFurtherRecordUrls follow the
// first. Otherwise the two-line form: ConfigUnusable when its host is empty
// or its port 0.
Failure ParseRecordAddress(const std::string& text, RecordAddress& address);

// Where remoteLatestLauncherUrl points, given where the record came from:
// an absolute URL as ReadPackageLocation reads it; a path on the record's
// server (two-line form), or resolved against the record's URL.
Failure LocatePackage(const RecordAddress& record, const char* value, size_t length, PackageLocation& location);
