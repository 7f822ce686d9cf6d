/*
 * Forwards each Cng* call to the bcrypt.dll function of the same name, reached at run time rather
 * than through an import. Library() loads the DLL once, and every wrapper shares that module. Each
 * wrapper expands CNG_FORWARD, which gives it its own static function pointer, typed from
 * bcrypt.h's own declaration and looked up by name on its first call. When the DLL or the function
 * cannot be had, the pointer is null and the wrapper answers kStatusDllNotFound without calling
 * anything. A failed lookup is remembered too: that pointer stays null for the rest of the
 * process.
 */
#include "bcrypt_library.h"

#include "system_library.h"

namespace {

// The NTSTATUS each wrapper returns when the DLL or a function is missing. It is negative as an
// NTSTATUS, so CngSucceeded reports it as a failure.
constexpr NTSTATUS kStatusDllNotFound = static_cast<NTSTATUS>(0xC0000135L);

// Loaded once, on the first call from any thread (a local static's
// initialisation is thread-safe), and kept until the process ends.
HMODULE Library()
{
    // Whatever LoadSystemLibrary gives back, null included, is kept; there is no second attempt at
    // loading.
    static const HMODULE module = LoadSystemLibrary(L"bcrypt.dll");
    return module;
}

}  // namespace

// Each function is looked up on its first call and remembered.
#define CNG_FORWARD(name, ...)                                                          \
    static const auto function = FindFunction<decltype(&::BCrypt##name)>(Library(), "BCrypt" #name);       \
    return function != nullptr ? function(__VA_ARGS__) : kStatusDllNotFound

// The macro's static lives inside each wrapper body, so every wrapper below holds its own pointer,
// and the first call to each pays for its own name lookup.
NTSTATUS CngOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR implementation, ULONG flags)
{
    // For example, the first call looks up "BCryptOpenAlgorithmProvider" in the module; later
    // calls, from any thread, go straight to the remembered pointer.
    CNG_FORWARD(OpenAlgorithmProvider, algorithm, id, implementation, flags);
}

NTSTATUS CngCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags)
{
    CNG_FORWARD(CloseAlgorithmProvider, algorithm, flags);
}

NTSTATUS CngCreateHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object, ULONG objectLength,
                       PUCHAR secret, ULONG secretLength, ULONG flags)
{
    CNG_FORWARD(CreateHash, algorithm, hash, object, objectLength, secret, secretLength, flags);
}

NTSTATUS CngHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG length, ULONG flags)
{
    CNG_FORWARD(HashData, hash, input, length, flags);
}

NTSTATUS CngFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG length, ULONG flags)
{
    CNG_FORWARD(FinishHash, hash, output, length, flags);
}

NTSTATUS CngDestroyHash(BCRYPT_HASH_HANDLE hash)
{
    CNG_FORWARD(DestroyHash, hash);
}

NTSTATUS CngImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE importKey, LPCWSTR blobType,
                          BCRYPT_KEY_HANDLE* key, PUCHAR input, ULONG length, ULONG flags)
{
    CNG_FORWARD(ImportKeyPair, algorithm, importKey, blobType, key, input, length, flags);
}

NTSTATUS CngGenerateKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, ULONG bits, ULONG flags)
{
    CNG_FORWARD(GenerateKeyPair, algorithm, key, bits, flags);
}

NTSTATUS CngFinalizeKeyPair(BCRYPT_KEY_HANDLE key, ULONG flags)
{
    CNG_FORWARD(FinalizeKeyPair, key, flags);
}

NTSTATUS CngExportKey(BCRYPT_KEY_HANDLE key, BCRYPT_KEY_HANDLE exportKey, LPCWSTR blobType, PUCHAR output,
                      ULONG length, ULONG* result, ULONG flags)
{
    CNG_FORWARD(ExportKey, key, exportKey, blobType, output, length, result, flags);
}

NTSTATUS CngSignHash(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR input, ULONG inputLength, PUCHAR output,
                     ULONG outputLength, ULONG* result, ULONG flags)
{
    CNG_FORWARD(SignHash, key, padding, input, inputLength, output, outputLength, result, flags);
}

NTSTATUS CngVerifySignature(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashLength, PUCHAR signature,
                            ULONG signatureLength, ULONG flags)
{
    CNG_FORWARD(VerifySignature, key, padding, hash, hashLength, signature, signatureLength, flags);
}

NTSTATUS CngDestroyKey(BCRYPT_KEY_HANDLE key)
{
    CNG_FORWARD(DestroyKey, key);
}

// The export is spelled BCryptDeriveKeyPBKDF2, so the macro is given that casing, unlike the
// wrapper's own name.
NTSTATUS CngDeriveKeyPbkdf2(BCRYPT_ALG_HANDLE prf, PUCHAR password, ULONG passwordLength, PUCHAR salt,
                            ULONG saltLength, ULONGLONG iterations, PUCHAR derived, ULONG derivedLength, ULONG flags)
{
    CNG_FORWARD(DeriveKeyPBKDF2, prf, password, passwordLength, salt, saltLength, iterations, derived, derivedLength,
                flags);
}

NTSTATUS CngSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG length, ULONG flags)
{
    CNG_FORWARD(SetProperty, object, property, input, length, flags);
}

NTSTATUS CngGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, PUCHAR object,
                                 ULONG objectLength, PUCHAR secret, ULONG secretLength, ULONG flags)
{
    CNG_FORWARD(GenerateSymmetricKey, algorithm, key, object, objectLength, secret, secretLength, flags);
}

NTSTATUS CngDecrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputLength, void* padding, PUCHAR iv, ULONG ivLength,
                    PUCHAR output, ULONG outputLength, ULONG* result, ULONG flags)
{
    CNG_FORWARD(Decrypt, key, input, inputLength, padding, iv, ivLength, output, outputLength, result, flags);
}

NTSTATUS CngGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length, ULONG flags)
{
    CNG_FORWARD(GenRandom, algorithm, buffer, length, flags);
}
