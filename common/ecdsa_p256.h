#pragma once
// ECDSA on P-256 with SHA-256 through Windows' CNG, the only crypto the
// programs use: Renewer verifies with it, the publisher tool makes keys and
// signs with it.
#include "keys/crypto_sizes.h"
#include "keys/der_signature.h"
#include "diagnosis/failure.h"
#include "keys/p256_keys.h"

#include "win32_holders.h"

#include <cstddef>

// Opens CNG's ECDSA P-256 provider.
Failure OpenP256Provider(ScopedAlgorithm& provider);

// Makes a CNG key of a public key; fails with the NTSTATUS as `a`.
Failure ImportP256PublicKey(BCRYPT_ALG_HANDLE provider, const P256PublicKey& key, ScopedKey& handle);

// True when `rs` (r then s) is a signature of `digest` under `key`.
bool VerifyP256Signature(BCRYPT_KEY_HANDLE key, const unsigned char digest[kSha256Size],
                         const unsigned char rs[kSignatureSize]);

// A new key pair from CNG's random source.
Failure GenerateP256KeyPair(P256PrivateKey& key);

// Signs `digest`; `rs` receives r then s.
Failure SignP256(const P256PrivateKey& key, const unsigned char digest[kSha256Size], unsigned char rs[kSignatureSize]);
