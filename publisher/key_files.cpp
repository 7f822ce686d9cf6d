#include "key_files.h"

#include "ecdsa_p256.h"
#include "keys/pem.h"
#include "sha256.h"
#include "signed_release_check.h"
#include "small_file.h"
#include "tool_io.h"

#include <windows.h>

namespace {

constexpr char kPrivateKeyLabel[] = "PRIVATE KEY";

// Signs and verifies one digest: a key whose public point belongs to another
// scalar would sign records no player accepts.
Failure CheckKeyPair(const P256PrivateKey& key)
{
    unsigned char digest[kSha256Size];
    unsigned char rs[kSignatureSize];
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
    if (!VerifyP256Signature(publicKey.get(), digest, rs))
        return Fail(Reason::KeyPairMismatch);
    return kSuccess;
}

void Forget(P256PrivateKey& key)
{
    SecureZeroMemory(&key, sizeof key);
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
    SecureZeroMemory(der.data(), der.size());
    Forget(key);

    // Neither file may exist: a key pair is never half replaced.
    failure = WriteNewSmallFile(privatePath.c_str(), privatePem);
    SecureZeroMemory(&privatePem[0], privatePem.size());
    if (failure.failed())
        return About(privatePath, failure);
    failure = WriteNewSmallFile(publicPath.c_str(), publicPem);
    if (failure.failed()) {
        DeleteFileW(privatePath.c_str());
        return About(publicPath, failure);
    }
    return ToolFailure{};
}

Failure ReadPrivateKeyFile(const std::wstring& path, P256PrivateKey& key)
{
    std::string text;
    Failure failure = ReadSmallFile(path.c_str(), text);
    if (failure.failed())
        return failure;
    std::vector<PemBlock> blocks;
    size_t failedBlock = 0;
    const bool read = ReadPemBlocks(text.data(), text.size(), blocks, failedBlock);
    SecureZeroMemory(&text[0], text.size());
    if (!read || blocks.size() != 1)
        return Fail(Reason::PrivateKeyNotPem);
    const std::string& label = blocks[0].label;
    if (label == "ENCRYPTED PRIVATE KEY")
        return Fail(Reason::PrivateKeyEncrypted);
    if (label == "EC PRIVATE KEY")
        return Fail(Reason::PrivateKeyOldForm);
    if (label == "PUBLIC KEY")
        return Fail(Reason::PrivateKeyIsPublic);
    if (label != kPrivateKeyLabel)
        return Fail(Reason::PrivateKeyOtherBlock);
    std::vector<unsigned char>& der = blocks[0].der;
    const PrivateKeyParse parse = ParseP256PrivateKeyDer(der.data(), der.size(), key);
    SecureZeroMemory(der.data(), der.size());
    if (parse == PrivateKeyParse::NotP256)
        return Fail(Reason::PrivateKeyNotP256);
    if (parse == PrivateKeyParse::NoPublicKey)
        return Fail(Reason::PrivateKeyWithoutPublic);
    failure = CheckKeyPair(key);
    if (failure.failed())
        Forget(key);
    return failure;
}

Failure ReadPublicKeyFile(const std::wstring& path, std::vector<P256PublicKey>& keys, std::string& text)
{
    Failure failure = ReadSmallFile(path.c_str(), text);
    if (failure.failed())
        return failure;
    failure = ReadUsablePublicKeys(text.data(), text.size(), keys);
    if (!failure.failed())
        return kSuccess;
    if (text.find("PRIVATE KEY-----") != std::string::npos)
        return Fail(Reason::PublicKeyFileHoldsPrivate);
    if (failure.reason != Reason::PublicKeyUnusable)
        return failure;
    // Renewer's words speak of its key resource; the tool's of the file.
    return Fail(Reason::PublicKeyFileUnusable, failure.a, failure.b);
}
