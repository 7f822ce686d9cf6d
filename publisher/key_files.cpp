#include "key_files.h"

#include "ecdsa_p256.h"
#include "pem.h"
#include "sha256.h"
#include "signed_release_check.h"
#include "tool_io.h"

#include <windows.h>

namespace {

constexpr char kPrivateKeyLabel[] = "PRIVATE KEY";

std::string Hex(uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 28; shift >= 0; shift -= 4)
        text.push_back(digits[value >> shift & 15]);
    return "0x" + text;
}

std::string CngProblem(const char* what, const Failure& failure)
{
    return std::string(what) + ": " + DescribeFailure(failure);
}

// Signs and verifies one digest: a key whose public point belongs to another
// scalar would sign records no player accepts.
std::string CheckKeyPair(const P256PrivateKey& key)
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
        return CngProblem("Windows could not use the key", failure);
    if (!VerifyP256Signature(publicKey.get(), digest, rs))
        return "its public key does not belong to its private key";
    return std::string();
}

void Forget(P256PrivateKey& key)
{
    SecureZeroMemory(&key, sizeof key);
}

}  // namespace

std::string GenerateKeyFiles(const std::wstring& privatePath, const std::wstring& publicPath)
{
    P256PrivateKey key;
    const Failure failure = GenerateP256KeyPair(key);
    if (failure.failed())
        return CngProblem("Windows could not make a key pair", failure);
    std::string problem = CheckKeyPair(key);
    if (!problem.empty()) {
        Forget(key);
        return "the new key pair failed its check: " + problem;
    }
    std::vector<unsigned char> der = EncodeP256PrivateKeyDer(key);
    std::string privatePem = WritePem(kPrivateKeyLabel, der.data(), der.size());
    const std::string publicPem = WritePublicKeyPem(key.publicKey);
    SecureZeroMemory(der.data(), der.size());
    Forget(key);

    // Neither file may exist: a key pair is never half replaced.
    problem = WriteNewFile(privatePath, privatePem);
    SecureZeroMemory(&privatePem[0], privatePem.size());
    if (!problem.empty())
        return problem;
    problem = WriteNewFile(publicPath, publicPem);
    if (!problem.empty())
        DeleteFileW(privatePath.c_str());
    return problem;
}

std::string ReadPrivateKeyFile(const std::wstring& path, P256PrivateKey& key)
{
    const std::string name = Utf8(path);
    std::string text;
    std::string problem = ReadWholeFile(path, text);
    if (!problem.empty())
        return problem;
    std::vector<PemBlock> blocks;
    size_t failedBlock = 0;
    const bool read = ReadPemBlocks(text.data(), text.size(), blocks, failedBlock);
    SecureZeroMemory(&text[0], text.size());
    if (!read || blocks.size() != 1)
        return name + " is not a PEM file holding one private key";
    const std::string& label = blocks[0].label;
    if (label == "ENCRYPTED PRIVATE KEY")
        return name + " is encrypted; the tool reads unencrypted keys only: openssl pkcs8 -in " + name +
               " -out PLAIN.pem writes one (keep it as safe as the original)";
    if (label == "EC PRIVATE KEY")
        return name + " is in OpenSSL's older EC form; convert it: openssl pkcs8 -topk8 -nocrypt -in " + name +
               " -out KEY.pem";
    if (label == "PUBLIC KEY")
        return name + " is a public key; signing needs the private key";
    if (label != kPrivateKeyLabel)
        return name + " holds a \"" + label + "\" block, not a private key";
    std::vector<unsigned char>& der = blocks[0].der;
    const PrivateKeyParse parse = ParseP256PrivateKeyDer(der.data(), der.size(), key);
    SecureZeroMemory(der.data(), der.size());
    if (parse == PrivateKeyParse::NotP256)
        return name + " is not a P-256 key (openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 makes one)";
    if (parse == PrivateKeyParse::NoPublicKey)
        return name + " does not carry its public key, which Windows needs beside the private one; add it: "
                      "openssl ec -in " + name + " | openssl pkcs8 -topk8 -nocrypt -out FULL.pem";
    problem = CheckKeyPair(key);
    if (!problem.empty()) {
        Forget(key);
        return name + ": " + problem;
    }
    return std::string();
}

std::string ReadPublicKeyFile(const std::wstring& path, std::vector<P256PublicKey>& keys, std::string& text)
{
    const std::string name = Utf8(path);
    std::string problem = ReadWholeFile(path, text);
    if (!problem.empty())
        return problem;
    const Failure failure = ReadUsablePublicKeys(text.data(), text.size(), keys);
    if (!failure.failed())
        return std::string();
    if (text.find("PRIVATE KEY-----") != std::string::npos)
        return name + " holds a private key; give the public key (never ship the private one)";
    if (failure.reason != Reason::PublicKeyUnusable)
        return CngProblem("Windows could not check the keys", failure);
    if (failure.a == 0)
        return name + " holds no PEM public key";
    return name + ": PEM block " + std::to_string(failure.a) +
           " is not a P-256 public key as openssl pkey -pubout writes it" +
           (failure.b != 0 ? " (Windows refused it: " + Hex(failure.b) + ")" : "");
}
