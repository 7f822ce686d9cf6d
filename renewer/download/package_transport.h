#pragma once
#include "diagnosis/failure.h"
#include "download/package_download.h"
#include "record/package_url.h"
#include "record/server_address.h"
#include "record/version_record.h"

// Gives the download its one call per attempt, over the transport the
// package's location needs: a path goes to the record's server over the
// Winsock fetch, an absolute URL through WinHTTP, which is loaded here, once
// for the whole download, and let go with `fetch`.
Failure OpenPackageFetch(const ServerAddress& server, const VersionInfo& remote, const PackageLocation& location,
                         PackageFetch& fetch);
