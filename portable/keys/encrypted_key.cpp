#include "keys/encrypted_key.h"

#include "keys/der_reader.h"

#include <cstring>

/* EncryptedPrivateKeyInfo (PKCS#8, RFC 5208) with PBES2 (RFC 8018):
       30 len                                  SEQUENCE
         30 len                                AlgorithmIdentifier
           06 09 2A 86 48 86 F7 0D 01 05 0D    OID PBES2
           30 len                              PBES2-params
             30 len                            keyDerivationFunc
               06 09 2A 86 48 86 F7 0D 01 05 0C  OID PBKDF2
               30 len                          PBKDF2-params
                 04 len <salt>                 OCTET STRING
                 02 len <iterations>           INTEGER, positive
                 [02 len <key length>]         optional; 32 when there
                 [30 len 06 08 <HMAC OID>      optional prf, HMAC-SHA-1 when
                        [05 00]]               absent; its NULL optional
             30 len                            encryptionScheme
               06 09 60 86 48 01 65 03 04 01 2A  OID aes256-CBC
               04 10 <IV>                      OCTET STRING, 16 bytes
         04 len <encrypted PrivateKeyInfo>     OCTET STRING, whole blocks
   HMAC OIDs: 2A 86 48 86 F7 0D 02 then 07 (SHA-1), 09 (SHA-256),
   0A (SHA-384), 0B (SHA-512). Any other scheme, function or cipher is
   Unsupported; bytes that break this shape are Malformed. */

namespace {

const unsigned char kPbes2Oid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0D};
const unsigned char kPbkdf2Oid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x05, 0x0C};
const unsigned char kAes256CbcOid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x01, 0x2A};
const unsigned char kHmacOidHead[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02};

bool Equals(const unsigned char* value, size_t length, const unsigned char* wanted, size_t wantedLength)
{
    return length == wantedLength && std::memcmp(value, wanted, length) == 0;
}

// A DER INTEGER that is positive: no needless leading zero, at most 8 bytes
// of value.
bool ReadPositive(const unsigned char* value, size_t length, uint64_t& number)
{
    if (length == 0 || (value[0] & 0x80) != 0)
        return false;
    if (length > 1 && value[0] == 0 && (value[1] & 0x80) == 0)
        return false;
    if (value[0] == 0) {
        ++value;
        --length;
    }
    if (length > 8)
        return false;
    number = 0;
    for (size_t i = 0; i < length; ++i)
        number = number << 8 | value[i];
    return number != 0;
}

// A sub-reader over the contents of the next element, which must be `tag`.
bool Enter(DerReader& reader, unsigned char tag, DerReader& inner)
{
    const unsigned char* value = nullptr;
    size_t length = 0;
    if (!TakeElement(reader, tag, value, length))
        return false;
    inner = DerReader{value, length};
    return true;
}

// The algorithm's OID, next in `reader`: Malformed when there is none,
// Unsupported when it names another algorithm than `oid`.
EncryptedKeyParse TakeAlgorithm(DerReader& reader, const unsigned char* oid, size_t oidLength)
{
    const unsigned char* value = nullptr;
    size_t length = 0;
    if (!TakeElement(reader, 0x06, value, length))
        return EncryptedKeyParse::Malformed;
    return Equals(value, length, oid, oidLength) ? EncryptedKeyParse::Ok : EncryptedKeyParse::Unsupported;
}

EncryptedKeyParse ReadPrf(DerReader& params, KeyPrf& prf)
{
    prf = KeyPrf::Sha1;
    if (params.left == 0)
        return EncryptedKeyParse::Ok;
    DerReader identifier = {};
    const unsigned char* oid = nullptr;
    size_t oidLength = 0;
    if (!Enter(params, 0x30, identifier) || !TakeElement(identifier, 0x06, oid, oidLength))
        return EncryptedKeyParse::Malformed;
    const unsigned char* value = nullptr;
    size_t length = 0;
    if (identifier.left != 0 && (!TakeElement(identifier, 0x05, value, length) || length != 0))
        return EncryptedKeyParse::Malformed;
    if (identifier.left != 0 || params.left != 0)
        return EncryptedKeyParse::Malformed;
    if (oidLength != sizeof kHmacOidHead + 1 || std::memcmp(oid, kHmacOidHead, sizeof kHmacOidHead) != 0)
        return EncryptedKeyParse::Unsupported;
    switch (oid[sizeof kHmacOidHead]) {
    case 0x07: prf = KeyPrf::Sha1; return EncryptedKeyParse::Ok;
    case 0x09: prf = KeyPrf::Sha256; return EncryptedKeyParse::Ok;
    case 0x0A: prf = KeyPrf::Sha384; return EncryptedKeyParse::Ok;
    case 0x0B: prf = KeyPrf::Sha512; return EncryptedKeyParse::Ok;
    default: return EncryptedKeyParse::Unsupported;
    }
}

EncryptedKeyParse ReadPbkdf2(DerReader& derivation, EncryptedKey& key)
{
    const EncryptedKeyParse algorithm = TakeAlgorithm(derivation, kPbkdf2Oid, sizeof kPbkdf2Oid);
    if (algorithm != EncryptedKeyParse::Ok)
        return algorithm;  // scrypt, say
    const unsigned char* value = nullptr;
    size_t length = 0;
    DerReader params = {};
    if (!Enter(derivation, 0x30, params) || derivation.left != 0)
        return EncryptedKeyParse::Malformed;
    if (!TakeElement(params, 0x04, value, length) || length == 0)
        return EncryptedKeyParse::Malformed;
    key.salt.assign(value, value + length);
    if (!TakeElement(params, 0x02, value, length) || !ReadPositive(value, length, key.iterations))
        return EncryptedKeyParse::Malformed;
    if (key.iterations > kMostKeyIterations)
        return EncryptedKeyParse::Unsupported;
    DerReader optional = params;
    if (TakeElement(optional, 0x02, value, length)) {
        uint64_t keyLength = 0;
        if (!ReadPositive(value, length, keyLength))
            return EncryptedKeyParse::Malformed;
        if (keyLength != kAes256KeySize)
            return EncryptedKeyParse::Unsupported;
        params = optional;
    }
    return ReadPrf(params, key.prf);
}

EncryptedKeyParse ReadAes256Cbc(DerReader& scheme, EncryptedKey& key)
{
    const EncryptedKeyParse algorithm = TakeAlgorithm(scheme, kAes256CbcOid, sizeof kAes256CbcOid);
    if (algorithm != EncryptedKeyParse::Ok)
        return algorithm;  // AES-128, DES3, ...
    const unsigned char* value = nullptr;
    size_t length = 0;
    if (!TakeElement(scheme, 0x04, value, length) || length != kAesBlockSize || scheme.left != 0)
        return EncryptedKeyParse::Malformed;
    std::memcpy(key.iv, value, kAesBlockSize);
    return EncryptedKeyParse::Ok;
}

}  // namespace

EncryptedKeyParse ParseEncryptedPrivateKeyDer(const unsigned char* der, size_t length, EncryptedKey& key)
{
    DerReader whole = {der, length};
    DerReader info = {};
    DerReader algorithm = {};
    if (!Enter(whole, 0x30, info) || whole.left != 0 || !Enter(info, 0x30, algorithm))
        return EncryptedKeyParse::Malformed;
    const EncryptedKeyParse pbes2 = TakeAlgorithm(algorithm, kPbes2Oid, sizeof kPbes2Oid);
    if (pbes2 != EncryptedKeyParse::Ok)
        return pbes2;  // PKCS#5 v1.5 or PKCS#12 schemes
    DerReader params = {};
    DerReader derivation = {};
    DerReader scheme = {};
    if (!Enter(algorithm, 0x30, params) || algorithm.left != 0 || !Enter(params, 0x30, derivation) ||
        !Enter(params, 0x30, scheme) || params.left != 0)
        return EncryptedKeyParse::Malformed;
    EncryptedKey parsed;
    EncryptedKeyParse result = ReadPbkdf2(derivation, parsed);
    if (result == EncryptedKeyParse::Ok)
        result = ReadAes256Cbc(scheme, parsed);
    if (result != EncryptedKeyParse::Ok)
        return result;
    const unsigned char* value = nullptr;
    size_t valueLength = 0;
    if (!TakeElement(info, 0x04, value, valueLength) || info.left != 0 || valueLength == 0 ||
        valueLength % kAesBlockSize != 0)
        return EncryptedKeyParse::Malformed;
    parsed.ciphertext.assign(value, value + valueLength);
    key = parsed;
    return EncryptedKeyParse::Ok;
}

bool RemoveKeyPadding(std::vector<unsigned char>& plain)
{
    if (plain.empty() || plain.size() % kAesBlockSize != 0)
        return false;
    const size_t padding = plain.back();
    if (padding == 0 || padding > kAesBlockSize)
        return false;
    for (size_t i = plain.size() - padding; i < plain.size(); ++i) {
        if (plain[i] != padding)
            return false;
    }
    DerReader whole = {plain.data(), plain.size() - padding};
    const unsigned char* value = nullptr;
    size_t length = 0;
    if (!TakeElement(whole, 0x30, value, length) || whole.left != 0)
        return false;
    plain.resize(plain.size() - padding);
    return true;
}
