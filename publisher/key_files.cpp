/*
 * Reads, writes and checks the publisher's P-256 key files. GenerateKeyFiles makes a pair, proves
 * it with CheckKeyPair, encodes the private half as a PKCS#8 PEM and the public half as a PEM, and
 * writes both through WriteOwnerOnlyFile. ReadPrivateKeyFile accepts one PEM block, decrypts it
 * through DecryptKeyBlock when it is encrypted, parses it and checks the pair. ReadPublicKeyFile
 * rewords its failures to speak of the file. File text, DER bytes, passwords and keys are wiped
 * with Forget once used.
 */
#include "key_files.h"

#include "ecdsa_p256.h"
#include "key_decryption.h"
#include "keys/encrypted_key.h"
#include "keys/pem.h"
#include "owner_only_file.h"
#include "sha256.h"
#include "signed_release_check.h"
#include "small_file.h"
#include "tool_io.h"

#include <windows.h>

namespace {

constexpr char kPrivateKeyLabel[] = "PRIVATE KEY";
constexpr char kEncryptedKeyLabel[] = "ENCRYPTED PRIVATE KEY";

// Signs and verifies one digest: a key whose public point belongs to another
// scalar would sign records no player accepts.
Failure CheckKeyPair(const P256PrivateKey& key)
{
    unsigned char digest[kSha256Size];
    unsigned char rs[kSignatureSize];
    // sizeof minus one leaves the terminating NUL out of the digest.
    const char probe[] = "renewer key pair check";
    Failure failure = Sha256Digest(probe, sizeof probe - 1, digest, Reason::CryptoFailed);
    if (!failure.failed())
        failure = SignP256(key, digest, rs);
    ScopedAlgorithm provider;
    ScopedKey publicKey;
    if (!failure.failed())
        failure = OpenP256Provider(provider);
    if (!failure.failed())
        failure = ImportP256PublicKey(provider.get(), key.publicKey, publicKey);
    if (failure.failed())
        return failure;
    // A signature that does not verify is told apart from a CNG failure: it names a mismatched
    // pair.
    if (!VerifyP256Signature(publicKey.get(), digest, rs))
        return Fail(Reason::KeyPairMismatch);
    return kSuccess;
}

void Forget(P256PrivateKey& key)
{
    // Zeroes the whole struct, private scalar and public point alike.
    SecureZeroMemory(&key, sizeof key);
}

void Forget(std::vector<unsigned char>& bytes)
{
    if (!bytes.empty())
        SecureZeroMemory(bytes.data(), bytes.size());
}

void Forget(std::string& text)
{
    if (!text.empty())
        SecureZeroMemory(&text[0], text.size());
}

// The password: the first line of the file, without its line end, as
// OpenSSL reads a -passin file.
ToolFailure ReadPassword(const std::wstring& passPath, std::string& password)
{
    std::string text;
    const Failure failure = ReadSmallFile(passPath.c_str(), text);
    if (failure.failed())
        return About(passPath, failure);
    // When there is no line end, find_first_of gives npos and the whole text is the password. For
    // example, "secret\r\nmore" gives "secret", and an empty first line gives an empty password.
    password = text.substr(0, text.find_first_of("\r\n"));
    Forget(text);
    return ToolFailure{};
}

// The PrivateKeyInfo inside an "ENCRYPTED PRIVATE KEY" block, decrypted
// into `der` with the password from `passPath`.
ToolFailure DecryptKeyBlock(const std::wstring& path, const std::wstring& passPath,
                            const std::vector<unsigned char>& block, std::vector<unsigned char>& der)
{
    // An encrypted key read with no password file given is refused before anything is parsed.
    if (passPath.empty())
        return About(path, Fail(Reason::PrivateKeyEncrypted));
    EncryptedKey encrypted;
    switch (ParseEncryptedPrivateKeyDer(block.data(), block.size(), encrypted)) {
    case EncryptedKeyParse::Ok: break;
    case EncryptedKeyParse::Unsupported: return About(path, Fail(Reason::PrivateKeyCipherUnsupported));
    case EncryptedKeyParse::Malformed: return About(path, Fail(Reason::PrivateKeyNotPem));
    }
    std::string password;
    ToolFailure refused = ReadPassword(passPath, password);
    if (refused.failed())
        return refused;
    const Failure failure = DecryptPrivateKey(encrypted, password, der);
    Forget(password);
    if (failure.failed())
        return About(path, failure);
    // Once decryption has succeeded, padding that does not come off means the password was wrong.
    if (!RemoveKeyPadding(der)) {
        Forget(der);
        return About(path, Fail(Reason::PrivateKeyPasswordWrong));
    }
    return ToolFailure{};
}

}  // namespace

ToolFailure GenerateKeyFiles(const std::wstring& privatePath, const std::wstring& publicPath)
{
    P256PrivateKey key;
    Failure failure = GenerateP256KeyPair(key);
    if (!failure.failed())
        failure = CheckKeyPair(key);
    if (failure.failed()) {
        Forget(key);
        return About("the new key pair", failure);
    }
    std::vector<unsigned char> der = EncodeP256PrivateKeyDer(key);
    std::string privatePem = WritePem(kPrivateKeyLabel, der.data(), der.size());
    const std::string publicPem = WritePublicKeyPem(key.publicKey);
    // The plain DER is wiped once both PEM texts are built.
    SecureZeroMemory(der.data(), der.size());
    Forget(key);

    // Neither file may exist: a key pair is never half replaced, and a key
    // that signed releases is never lost. Both are looked for first, so a
    // refused keygen leaves no private key behind even for a moment.
    for (const std::wstring* path : {&privatePath, &publicPath}) {
        // Both paths are checked before either is written, so a refusal writes nothing.
        if (GetFileAttributesW(path->c_str()) != INVALID_FILE_ATTRIBUTES) {
            Forget(privatePem);
            return About(*path, Fail(Reason::FileExists));
        }
    }
    failure = WriteOwnerOnlyFile(privatePath, privatePem);
    Forget(privatePem);
    if (failure.failed())
        return About(privatePath, failure);
    failure = WriteOwnerOnlyFile(publicPath, publicPem);
    if (failure.failed()) {
        // When the public half cannot be written, the private file is removed, so no half pair is
        // left.
        DeleteFileW(privatePath.c_str());
        return About(publicPath, failure);
    }
    return ToolFailure{};
}

ToolFailure ReadPrivateKeyFile(const std::wstring& path, const std::wstring& passPath, P256PrivateKey& key)
{
    std::string text;
    Failure failure = ReadSmallFile(path.c_str(), text);
    if (failure.failed())
        return About(path, failure);
    std::vector<PemBlock> blocks;
    size_t failedBlock = 0;
    const bool read = ReadPemBlocks(text.data(), text.size(), blocks, failedBlock);
    Forget(text);
    // Exactly one PEM block is taken; none, several or a malformed file are all refused alike.
    if (!read || blocks.size() != 1)
        return About(path, Fail(Reason::PrivateKeyNotPem));
    const std::string& label = blocks[0].label;
    // `der` refers into `blocks`, so the swap below puts the plaintext there, and the wipe after
    // parsing reaches whichever bytes it holds.
    std::vector<unsigned char>& der = blocks[0].der;
    if (label == kEncryptedKeyLabel) {
        std::vector<unsigned char> plain;
        const ToolFailure refused = DecryptKeyBlock(path, passPath, der, plain);
        if (refused.failed())
            return refused;
        der.swap(plain);
    } else if (label == "EC PRIVATE KEY") {
        return About(path, Fail(Reason::PrivateKeyOldForm));
    } else if (label == "PUBLIC KEY") {
        return About(path, Fail(Reason::PrivateKeyIsPublic));
    } else if (label != kPrivateKeyLabel) {
        return About(path, Fail(Reason::PrivateKeyOtherBlock));
    }
    const PrivateKeyParse parse = ParseP256PrivateKeyDer(der.data(), der.size(), key);
    // The DER is wiped before the parse result is looked at, on every path.
    Forget(der);
    if (parse == PrivateKeyParse::NotP256)
        return About(path, Fail(Reason::PrivateKeyNotP256));
    if (parse == PrivateKeyParse::NoPublicKey)
        return About(path, Fail(Reason::PrivateKeyWithoutPublic));
    failure = CheckKeyPair(key);
    if (failure.failed())
        Forget(key);
    return About(path, failure);
}

Failure ReadPublicKeyFile(const std::wstring& path, std::vector<P256PublicKey>& keys, std::string& text)
{
    Failure failure = ReadSmallFile(path.c_str(), text);
    if (failure.failed())
        return failure;
    failure = ReadUsablePublicKeys(text.data(), text.size(), keys);
    if (!failure.failed())
        return kSuccess;
    // This matches the end of a "PRIVATE KEY", "ENCRYPTED PRIVATE KEY" or "EC PRIVATE KEY" line,
    // so any private key put where a public one belongs is named as such.
    if (text.find("PRIVATE KEY-----") != std::string::npos)
        return Fail(Reason::PublicKeyFileHoldsPrivate);
    // Only PublicKeyUnusable is reworded; every other failure passes through unchanged.
    if (failure.reason != Reason::PublicKeyUnusable)
        return failure;
    // Renewer's words speak of its key resource; the tool's of the file.
    return Fail(Reason::PublicKeyFileUnusable, failure.a, failure.b);
}
