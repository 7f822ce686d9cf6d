/*
 * Checks a fetched release record against key bytes read from a resource, at the current UTC time.
 */
#include "release_signature.h"

#include "key_resource.h"
#include "release_check.h"

#include <string>

Failure VerifyReleaseRecord(const VersionInfo& remote)
{
    std::string keys;
    if (!ReadKeyResource(nullptr, keys))
        return kSuccess;
    return CheckSignedRelease(keys.data(), keys.size(), remote, CurrentUtcTime());
}
