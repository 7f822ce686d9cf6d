#include "signed_release_check.h"

#include "ecdsa_p256.h"
#include "sha256.h"
#include "record/release_product.h"
#include "record/signed_release.h"

#include <memory>
#include <string>
#include <vector>

namespace {

Failure ImportPublicKeys(const std::vector<P256PublicKey>& keys, ScopedAlgorithm& provider,
                         std::unique_ptr<ScopedKey[]>& handles)
{
    Failure failure = OpenP256Provider(provider);
    if (failure.failed())
        return failure;
    handles.reset(new ScopedKey[keys.size()]);
    for (size_t i = 0; i < keys.size(); ++i) {
        failure = ImportP256PublicKey(provider.get(), keys[i], handles[i]);
        if (failure.failed())
            return Fail(Reason::PublicKeyUnusable, i + 1, failure.a);
    }
    return kSuccess;
}

}  // namespace

Failure ReadUsablePublicKeys(const char* keyText, size_t keyLength, std::vector<P256PublicKey>& keys)
{
    std::vector<P256PublicKey> parsed;
    Failure failure = ParsePublicKeyPem(keyText, keyLength, parsed);
    ScopedAlgorithm provider;
    std::unique_ptr<ScopedKey[]> handles;
    if (!failure.failed())
        failure = ImportPublicKeys(parsed, provider, handles);
    if (!failure.failed())
        keys.swap(parsed);
    return failure;
}

Failure VerifySignedRelease(const char* keyText, size_t keyLength, const std::string& product,
                            const VersionInfo& info, size_t* verifiedBy)
{
    // The keys first, whatever the record: keys that cannot be used fail
    // every run the same way, so the publisher learns of them at once.
    std::vector<P256PublicKey> keys;
    Failure failure = ParsePublicKeyPem(keyText, keyLength, keys);
    if (failure.failed())
        return failure;
    ScopedAlgorithm provider;
    std::unique_ptr<ScopedKey[]> handles;
    failure = ImportPublicKeys(keys, provider, handles);
    if (failure.failed())
        return failure;

    failure = JudgeSignedRecordShape(info);
    if (failure.failed())
        return failure;
    const std::string statement = ReleaseStatement(info);
    unsigned char digest[kSha256Size];
    failure = Sha256Digest(statement.data(), statement.size(), digest, Reason::CryptoFailed);
    if (failure.failed())
        return failure;
    size_t verified = 0;
    for (size_t i = 0; i < keys.size() && verified == 0; ++i) {
        if (VerifyP256Signature(handles[i].get(), digest, info.signature.rs))
            verified = i + 1;
    }
    if (verified == 0)
        return Fail(Reason::SignatureInvalid, keys.size());
    // After the signature, which covers the product line: a forged record is
    // reported as forged whatever product it claims.
    failure = JudgeProduct(product, info.signature);
    if (failure.failed())
        return failure;
    if (verifiedBy != nullptr)
        *verifiedBy = verified;
    return kSuccess;
}

Failure CheckSignedRelease(const char* keyText, size_t keyLength, const std::string& product, const VersionInfo& info,
                           const UtcTime& now, size_t* verifiedBy)
{
    const Failure failure = VerifySignedRelease(keyText, keyLength, product, info, verifiedBy);
    if (failure.failed())
        return failure;
    // Last: a genuine record for this product that is too old says so, and
    // a forged one or another game's is reported as such whatever expiry it
    // claims. Renewer may still start the installed launcher for it.
    return JudgeExpiry(info, now);
}
