#pragma once
// An encrypted PKCS#8 private key as OpenSSL writes one with a password
// (`openssl genpkey ... -aes256`, `openssl pkcs8 -topk8 -v2 aes-256-cbc`):
// the key derived from the password with PBKDF2, the PrivateKeyInfo
// encrypted with AES-256-CBC. The parsing and the padding here; the
// derivation and the decryption are CNG's.
#include <cstddef>
#include <cstdint>
#include <vector>

// AES's block, and so the IV's size; AES-256's key.
constexpr size_t kAesBlockSize = 16;
constexpr size_t kAes256KeySize = 32;
// The most PBKDF2 iterations a key file may ask for: OpenSSL writes 2048 by
// default, careful publishers some hundred thousand; far more would only
// keep the tool busy for minutes.
constexpr uint64_t kMostKeyIterations = 100000000;

// The pseudo-random function PBKDF2 runs: HMAC over this hash.
enum class KeyPrf { Sha1, Sha256, Sha384, Sha512 };

struct EncryptedKey {
    KeyPrf prf;
    std::vector<unsigned char> salt;
    uint64_t iterations;
    unsigned char iv[kAesBlockSize];
    std::vector<unsigned char> ciphertext;  // whole AES blocks
};

enum class EncryptedKeyParse {
    Ok,
    Unsupported,  // well-formed, but not PBES2 with PBKDF2 and AES-256-CBC
    Malformed,
};

// Reads an EncryptedPrivateKeyInfo (the DER of an "ENCRYPTED PRIVATE KEY"
// PEM block).
EncryptedKeyParse ParseEncryptedPrivateKeyDer(const unsigned char* der, size_t length, EncryptedKey& key);

// Checks and removes the PKCS#7 padding of decrypted text; false when the
// text cannot have come from the right key, which is how a wrong password
// shows, and so is a text that is no DER SEQUENCE spanning it all.
bool RemoveKeyPadding(std::vector<unsigned char>& plain);
