#pragma once
#include <windows.h>
#include <bcrypt.h>

#include "diagnosis/failure.h"

// The CNG functions the programs call, with bcrypt.dll's signatures. The DLL
// is not imported: it is loaded from the system folder on the first call
// (bcrypt.dll is no known DLL, so an imported one would be looked for in the
// game folder first), and a run that hashes and verifies nothing never loads
// it. Without the DLL or the function, each gives STATUS_DLL_NOT_FOUND.
NTSTATUS CngOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR implementation, ULONG flags);
NTSTATUS CngCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags);
NTSTATUS CngCreateHash(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object, ULONG objectLength,
                       PUCHAR secret, ULONG secretLength, ULONG flags);
NTSTATUS CngHashData(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG length, ULONG flags);
NTSTATUS CngFinishHash(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG length, ULONG flags);
NTSTATUS CngDestroyHash(BCRYPT_HASH_HANDLE hash);
NTSTATUS CngImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE importKey, LPCWSTR blobType,
                          BCRYPT_KEY_HANDLE* key, PUCHAR input, ULONG length, ULONG flags);
NTSTATUS CngGenerateKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, ULONG bits, ULONG flags);
NTSTATUS CngFinalizeKeyPair(BCRYPT_KEY_HANDLE key, ULONG flags);
NTSTATUS CngExportKey(BCRYPT_KEY_HANDLE key, BCRYPT_KEY_HANDLE exportKey, LPCWSTR blobType, PUCHAR output,
                      ULONG length, ULONG* result, ULONG flags);
NTSTATUS CngSignHash(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR input, ULONG inputLength, PUCHAR output,
                     ULONG outputLength, ULONG* result, ULONG flags);
NTSTATUS CngVerifySignature(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashLength, PUCHAR signature,
                            ULONG signatureLength, ULONG flags);
NTSTATUS CngDestroyKey(BCRYPT_KEY_HANDLE key);
// The publisher's password-encrypted key: PBKDF2 and AES.
NTSTATUS CngDeriveKeyPbkdf2(BCRYPT_ALG_HANDLE prf, PUCHAR password, ULONG passwordLength, PUCHAR salt,
                            ULONG saltLength, ULONGLONG iterations, PUCHAR derived, ULONG derivedLength, ULONG flags);
NTSTATUS CngSetProperty(BCRYPT_HANDLE object, LPCWSTR property, PUCHAR input, ULONG length, ULONG flags);
NTSTATUS CngGenerateSymmetricKey(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, PUCHAR object,
                                 ULONG objectLength, PUCHAR secret, ULONG secretLength, ULONG flags);
NTSTATUS CngDecrypt(BCRYPT_KEY_HANDLE key, PUCHAR input, ULONG inputLength, void* padding, PUCHAR iv, ULONG ivLength,
                    PUCHAR output, ULONG outputLength, ULONG* result, ULONG flags);
// The player's rollout group.
NTSTATUS CngGenRandom(BCRYPT_ALG_HANDLE algorithm, PUCHAR buffer, ULONG length, ULONG flags);

// Success and CNG's informational answers are the non-negative NTSTATUS values.
inline bool CngSucceeded(NTSTATUS status)
{
    return status >= 0;
}

// STATUS_INVALID_PARAMETER, for a CNG call that gave back something other
// than it documents.
constexpr NTSTATUS kCngUnexpectedAnswer = static_cast<NTSTATUS>(0xC000000DL);

// A CNG call's failure under the reason its caller reports, the NTSTATUS as `a`.
inline Failure CngFailure(Reason reason, NTSTATUS status)
{
    return Fail(reason, static_cast<uint32_t>(status));
}
