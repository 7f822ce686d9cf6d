#pragma once
#include "diagnosis/failure.h"
#include "keys/p256_keys.h"
#include "text/utc_time.h"
#include "record/version_record.h"

#include <cstddef>
#include <string>
#include <vector>

// The keys in `keyText` (PEM), each a P-256 public key that CNG takes; fails
// with PublicKeyUnusable naming the first that is not.
Failure ReadUsablePublicKeys(const char* keyText, size_t keyLength, std::vector<P256PublicKey>& keys);

// Everything asked of a record once a program carries public keys, but its
// expiry: the keys in `keyText` (PEM) must all be usable P-256 keys; the
// record must hold every key a signed release names, its signature must
// verify under one of the keys, and it must be for `product` (empty: any
// product, or none). `verifiedBy`, when given, receives the number (from 1)
// of the key that verified. What passes is genuine, if perhaps stale.
Failure VerifySignedRelease(const char* keyText, size_t keyLength, const std::string& product,
                            const VersionInfo& info, size_t* verifiedBy = nullptr);

// VerifySignedRelease, then an expiry, if any, must be later than `now`:
// RecordExpired comes only for a record that passed every other check.
Failure CheckSignedRelease(const char* keyText, size_t keyLength, const std::string& product, const VersionInfo& info,
                           const UtcTime& now, size_t* verifiedBy = nullptr);
