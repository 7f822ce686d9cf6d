/*
 * Decrypts a password-encrypted private key in two steps. DeriveKey turns the password into an
 * AES-256 key with PBKDF2 over an HMAC of the key's chosen hash, salt and iteration count.
 * DecryptPrivateKey then loads that key for AES in CBC mode and decrypts the ciphertext with a
 * copy of the stored IV. Every CNG status passes through Cng, so a refusal surfaces as
 * CryptoFailed carrying the status.
 */
#include "key_decryption.h"

#include "bcrypt_library.h"
#include "win32_holders.h"

#include <cstring>

namespace {

const wchar_t* HashAlgorithm(KeyPrf prf)
{
    switch (prf) {
    case KeyPrf::Sha1: return BCRYPT_SHA1_ALGORITHM;
    case KeyPrf::Sha256: return BCRYPT_SHA256_ALGORITHM;
    case KeyPrf::Sha384: return BCRYPT_SHA384_ALGORITHM;
    // Sha512 breaks out of the switch, as would any value not listed, and both end at SHA-512.
    case KeyPrf::Sha512: break;
    }
    return BCRYPT_SHA512_ALGORITHM;
}

Failure Cng(NTSTATUS status)
{
    return CngSucceeded(status) ? kSuccess : CngFailure(Reason::CryptoFailed, status);
}

Failure DeriveKey(const EncryptedKey& key, const std::string& password, unsigned char derived[kAes256KeySize])
{
    ScopedAlgorithm hmac;
    Failure failure = Cng(CngOpenAlgorithmProvider(hmac.out(), HashAlgorithm(key.prf), nullptr,
                                                   BCRYPT_ALG_HANDLE_HMAC_FLAG));
    if (failure.failed())
        return failure;
    std::vector<unsigned char> salt = key.salt;  // CNG takes no const buffers
    // The password is copied so a writable pointer can be handed over, and this copy is the one
    // wiped afterwards.
    std::string secret = password;
    failure = Cng(CngDeriveKeyPbkdf2(hmac.get(), reinterpret_cast<PUCHAR>(&secret[0]),
                                     static_cast<ULONG>(secret.size()), salt.data(),
                                     static_cast<ULONG>(salt.size()), key.iterations, derived, kAes256KeySize, 0));
    // The copy is wiped whether or not derivation succeeded.
    SecureZeroMemory(&secret[0], secret.size());
    return failure;
}

}  // namespace

Failure DecryptPrivateKey(const EncryptedKey& key, const std::string& password, std::vector<unsigned char>& plain)
{
    unsigned char derived[kAes256KeySize];
    // A derivation failure skips the steps below but still reaches the wipe of `derived`.
    Failure failure = DeriveKey(key, password, derived);
    ScopedAlgorithm aes;
    ScopedKey handle;
    if (!failure.failed())
        failure = Cng(CngOpenAlgorithmProvider(aes.out(), BCRYPT_AES_ALGORITHM, nullptr, 0));
    if (!failure.failed())
        failure = Cng(CngSetProperty(aes.get(), BCRYPT_CHAINING_MODE,
                                     reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                     sizeof BCRYPT_CHAIN_MODE_CBC, 0));
    if (!failure.failed())
        failure = Cng(CngGenerateSymmetricKey(aes.get(), handle.out(), nullptr, 0, derived, sizeof derived, 0));
    // The derived key is wiped on every path once it has been loaded or has failed to load.
    SecureZeroMemory(derived, sizeof derived);
    if (failure.failed())
        return failure;
    // No padding flag: the padding is checked by hand, so a wrong password
    // is told apart from a CNG failure.
    std::vector<unsigned char> input = key.ciphertext;
    unsigned char iv[kAesBlockSize];
    std::memcpy(iv, key.iv, sizeof iv);  // CNG moves it along
    // Without a padding flag, CBC output is exactly as long as its input; the check below holds
    // CNG to that.
    std::vector<unsigned char> output(input.size());
    ULONG written = 0;
    failure = Cng(CngDecrypt(handle.get(), input.data(), static_cast<ULONG>(input.size()), nullptr, iv, sizeof iv,
                             output.data(), static_cast<ULONG>(output.size()), &written, 0));
    if (!failure.failed() && written != output.size())
        failure = CngFailure(Reason::CryptoFailed, kCngUnexpectedAnswer);
    if (failure.failed()) {
        // Partly decrypted bytes are wiped before returning a failure.
        SecureZeroMemory(output.data(), output.size());
        return failure;
    }
    // swap means `plain` changes only on success.
    plain.swap(output);
    return kSuccess;
}
