#pragma once
// Decrypts the publisher's password-encrypted private key with CNG: PBKDF2
// derives the AES-256 key from the password, AES-256-CBC decrypts the
// PrivateKeyInfo (see keys/encrypted_key.h).
#include "diagnosis/failure.h"
#include "keys/encrypted_key.h"

#include <string>
#include <vector>

// `plain` receives the decrypted bytes, padding and all; CryptoFailed when
// CNG refuses. Whether the password was right shows in the padding.
Failure DecryptPrivateKey(const EncryptedKey& key, const std::string& password, std::vector<unsigned char>& plain);
