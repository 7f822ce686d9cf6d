/*
 * Turns P256PublicKey and P256PrivateKey values into CNG key blobs and back, and runs ECDSA
 * verification, key generation and signing through the Cng* wrappers. KeyBlob lays out a
 * BCRYPT_ECCKEY_BLOB header followed by the point and, for a private key, the scalar, and the
 * import functions hand that to CngImportKeyPair. Verification works on a provider and key handle
 * the caller opened and imported. Generating and signing open their own provider and key in
 * ScopedAlgorithm and ScopedKey locals. CNG failures are reported as CryptoFailed with the
 * NTSTATUS.
 */
#include "ecdsa_p256.h"

#include "bcrypt_library.h"

#include <cstring>
#include <vector>

/* CNG's key blobs for P-256, all little-endian in the header only:
       BCRYPT_ECCKEY_BLOB { ULONG dwMagic; ULONG cbKey = 32; }
       then X, Y (public), then d (private), each 32 bytes big-endian.
   The magic says public or private and the curve. */

namespace {

Failure CryptoFailure(NTSTATUS status)
{
    return CngFailure(Reason::CryptoFailed, status);
}

std::vector<unsigned char> KeyBlob(ULONG magic, const P256PublicKey& point, const unsigned char* scalar)
{
    // cbKey is the size of one coordinate, not of the whole blob.
    BCRYPT_ECCKEY_BLOB header = {magic, kP256ScalarSize};
    // With the 32-byte coordinates of the layout above, an 8-byte header plus the 64-byte point
    // makes 72 bytes for a public blob, and 104 once the scalar is added.
    std::vector<unsigned char> blob(sizeof header + sizeof point.point + (scalar ? kP256ScalarSize : 0));
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, point.point, sizeof point.point);
    if (scalar)
        std::memcpy(blob.data() + sizeof header + sizeof point.point, scalar, kP256ScalarSize);
    return blob;
}

Failure ImportPrivateKey(BCRYPT_ALG_HANDLE provider, const P256PrivateKey& key, ScopedKey& handle)
{
    std::vector<unsigned char> blob = KeyBlob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, key.publicKey, key.scalar);
    const NTSTATUS status = CngImportKeyPair(provider, nullptr, BCRYPT_ECCPRIVATE_BLOB, handle.out(), blob.data(),
                                             static_cast<ULONG>(blob.size()), 0);
    // The blob holds the private scalar, so it is wiped before returning, whether or not the
    // import worked.
    SecureZeroMemory(blob.data(), blob.size());
    return CngSucceeded(status) ? kSuccess : CryptoFailure(status);
}

}  // namespace

Failure OpenP256Provider(ScopedAlgorithm& provider)
{
    const NTSTATUS status = CngOpenAlgorithmProvider(provider.out(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
    return CngSucceeded(status) ? kSuccess : CryptoFailure(status);
}

Failure ImportP256PublicKey(BCRYPT_ALG_HANDLE provider, const P256PublicKey& key, ScopedKey& handle)
{
    std::vector<unsigned char> blob = KeyBlob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, key, nullptr);
    const NTSTATUS status = CngImportKeyPair(provider, nullptr, BCRYPT_ECCPUBLIC_BLOB, handle.out(), blob.data(),
                                             static_cast<ULONG>(blob.size()), 0);
    return CngSucceeded(status) ? kSuccess : CryptoFailure(status);
}

bool VerifyP256Signature(BCRYPT_KEY_HANDLE key, const unsigned char digest[kSha256Size],
                         const unsigned char rs[kSignatureSize])
{
    // Anything but success, STATUS_INVALID_SIGNATURE or another error, is
    // "not verified": there is no third answer to give a player.
    return CngSucceeded(CngVerifySignature(key, nullptr, const_cast<PUCHAR>(digest), kSha256Size,
                                              const_cast<PUCHAR>(rs), kSignatureSize, 0));
}

Failure GenerateP256KeyPair(P256PrivateKey& key)
{
    ScopedAlgorithm provider;
    ScopedKey handle;
    Failure failure = OpenP256Provider(provider);
    if (failure.failed())
        return failure;
    // 256 is the key length in bits. The pair is generated and then finalised, and only then
    // exported.
    NTSTATUS status = CngGenerateKeyPair(provider.get(), handle.out(), 256, 0);
    if (CngSucceeded(status))
        status = CngFinalizeKeyPair(handle.get(), 0);
    // Room for exactly the header, X, Y and d: 8 + 3 × 32 = 104 bytes.
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kP256ScalarSize];
    ULONG exported = 0;
    if (CngSucceeded(status))
        status = CngExportKey(handle.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob, sizeof blob, &exported, 0);
    if (!CngSucceeded(status))
        return CryptoFailure(status);
    BCRYPT_ECCKEY_BLOB header;
    std::memcpy(&header, blob, sizeof header);
    // Any other size, magic or coordinate length means CNG answered in a layout this code does not
    // read. It is reported as kCngUnexpectedAnswer instead of being copied.
    if (exported != sizeof blob || header.dwMagic != BCRYPT_ECDSA_PRIVATE_P256_MAGIC || header.cbKey != kP256ScalarSize)
        return CryptoFailure(kCngUnexpectedAnswer);
    std::memcpy(key.publicKey.point, blob + sizeof header, sizeof key.publicKey.point);
    std::memcpy(key.scalar, blob + sizeof header + sizeof key.publicKey.point, sizeof key.scalar);
    // The caller's key now holds the scalar, so this local copy is wiped.
    SecureZeroMemory(blob, sizeof blob);
    return kSuccess;
}

Failure SignP256(const P256PrivateKey& key, const unsigned char digest[kSha256Size], unsigned char rs[kSignatureSize])
{
    ScopedAlgorithm provider;
    ScopedKey handle;
    Failure failure = OpenP256Provider(provider);
    // The private key is imported only once the provider is open; either failure is returned as it
    // stands.
    if (!failure.failed())
        failure = ImportPrivateKey(provider.get(), key, handle);
    if (failure.failed())
        return failure;
    ULONG written = 0;
    const NTSTATUS status = CngSignHash(handle.get(), nullptr, const_cast<PUCHAR>(digest), kSha256Size, rs,
                                        kSignatureSize, &written, 0);
    if (!CngSucceeded(status))
        return CryptoFailure(status);
    // Success from CNG with any length but r and s side by side still counts as a failure.
    return written == kSignatureSize ? kSuccess : CryptoFailure(kCngUnexpectedAnswer);
}
