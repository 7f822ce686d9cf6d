#pragma once
#include "diagnosis/failure.h"
#include "download/package_download.h"
#include "record/package_url.h"
#include "record/server_address.h"
#include "record/version_record.h"

#include <string>
#include <vector>

// A place of the package as the record names it: the value (the URL or a
// mirror's) and where it points.
struct PackageSource {
    const char* value;  // a path on the record's server, sent as written, when not absolute
    PackageLocation location;
};

// How the diagnosis lines and the run log name a place: its URL, or the
// URL of a path on the two-line form's server, never a query or user info.
std::string PackagePlaceName(const ServerAddress& server, const PackageSource& source);

// Gives the download its places, each with its one call per attempt over
// the transport its location needs: a path goes to the record's server over
// the Winsock fetch, an absolute URL through WinHTTP, which is loaded here,
// once for the whole download, and let go with the last of `places`.
Failure OpenPackagePlaces(const ServerAddress& server, const VersionInfo& remote,
                          const std::vector<PackageSource>& sources, std::vector<PackagePlace>& places);
