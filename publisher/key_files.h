#pragma once
#include "keys/p256_keys.h"
#include "tool_io.h"

#include <string>
#include <vector>

// Each fails with a reason of the table; the caller knows the file.

// keygen: a new key pair from CNG into two files that must not exist yet,
// each readable by the user who made it only (owner_only_file.h); the
// failure names the file it concerns, when one.
ToolFailure GenerateKeyFiles(const std::wstring& privatePath, const std::wstring& publicPath);

// A private key file: PKCS#8 PEM of a P-256 key that carries its public
// point, as `openssl genpkey` and keygen write it, unencrypted or encrypted
// with a password (PBKDF2 and AES-256-CBC, as `openssl genpkey ... -aes256`
// writes it) that the first line of `passPath` holds. Its two halves are
// checked to belong together by signing and verifying. The failure names the
// key file or the password file.
ToolFailure ReadPrivateKeyFile(const std::wstring& path, const std::wstring& passPath, P256PrivateKey& key);

// A public key file: one or more P-256 "PUBLIC KEY" blocks that CNG takes,
// the same rule as for Renewer's key resource. `text` receives the file.
Failure ReadPublicKeyFile(const std::wstring& path, std::vector<P256PublicKey>& keys, std::string& text);
