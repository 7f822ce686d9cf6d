#pragma once
#include "keys/crypto_sizes.h"
#include "diagnosis/failure.h"

#include <cstddef>
#include <string>
#include <vector>

// A point on P-256: X then Y, 32 bytes each, big-endian, as CNG's
// BCRYPT_ECCPUBLIC_BLOB carries them after its header.
struct P256PublicKey {
    unsigned char point[2 * kP256ScalarSize];
};

struct P256PrivateKey {
    unsigned char scalar[kP256ScalarSize];  // d, big-endian
    P256PublicKey publicKey;                // d times the base point
};

// SubjectPublicKeyInfo of a P-256 key, uncompressed, as `openssl pkey
// -pubout` writes it: always 91 bytes.
constexpr size_t kP256PublicKeyDerSize = 91;
bool ParseP256PublicKeyDer(const unsigned char* der, size_t length, P256PublicKey& key);
std::vector<unsigned char> EncodeP256PublicKeyDer(const P256PublicKey& key);

// The text of a public key file or of Renewer's key resource: one or more
// "PUBLIC KEY" PEM blocks, each a P-256 key, and nothing else. Fails with
// PublicKeyUnusable naming the first block that is not one; a text with no
// block at all fails too.
Failure ParsePublicKeyPem(const char* text, size_t length, std::vector<P256PublicKey>& keys);
std::string WritePublicKeyPem(const P256PublicKey& key);

enum class PrivateKeyParse { Ok, NotP256, NoPublicKey };

// An unencrypted PKCS#8 PrivateKeyInfo holding a P-256 ECPrivateKey, as
// `openssl genpkey` writes it. NoPublicKey: the key is one, but it does not
// carry its public point, which CNG needs beside the scalar.
PrivateKeyParse ParseP256PrivateKeyDer(const unsigned char* der, size_t length, P256PrivateKey& key);
// Writes the layout `openssl genpkey` writes, public point included.
std::vector<unsigned char> EncodeP256PrivateKeyDer(const P256PrivateKey& key);
