#include "keys/p256_keys.h"

#include "keys/der_reader.h"
#include "keys/pem.h"

#include <cstring>

/* The DER structures of a P-256 key pair, as OpenSSL writes them.

   SubjectPublicKeyInfo (RFC 5480), 91 bytes, all but the point fixed:
       30 59                                   SEQUENCE
         30 13                                 SEQUENCE AlgorithmIdentifier
           06 07 2A 86 48 CE 3D 02 01          OID id-ecPublicKey
           06 08 2A 86 48 CE 3D 03 01 07       OID prime256v1 (P-256)
         03 42 00 04 <X:32> <Y:32>             BIT STRING: uncompressed point
   Any other curve, a compressed point or explicit curve parameters change
   these bytes, so comparing them whole is the test for "a P-256 key".

   PrivateKeyInfo (PKCS#8, RFC 5208) holding an ECPrivateKey (RFC 5915):
       30 len                                  SEQUENCE
         02 01 00                              INTEGER version 0 (1 is allowed)
         30 13 <the AlgorithmIdentifier above>
         04 len                                OCTET STRING holding
           30 len                              SEQUENCE ECPrivateKey
             02 01 01                          INTEGER version 1
             04 20 <d:32>                      OCTET STRING d (shorter: zero-padded)
             [A0 len 06 08 <P-256 OID>]        optional: the curve again
             [A1 44 03 42 00 04 <X> <Y>]       optional: the public point
         [A0/A1 ...]                           optional attributes, ignored
   Lengths may be long-form (81 xx, 82 xx xx) here: this is the publisher's
   own file, read with bounds, never a hostile record. */

namespace {

const unsigned char kAlgorithmIdentifier[] = {0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,
                                              0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
const unsigned char kCurveOid[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
// The public point's BIT STRING head: no unused bits, uncompressed form.
const unsigned char kPointHead[] = {0x03, 0x42, 0x00, 0x04};

constexpr char kPublicKeyLabel[] = "PUBLIC KEY";

// Copies `length` bytes into `der` at `at`, which moves past them.
void Put(std::vector<unsigned char>& der, size_t& at, const unsigned char* bytes, size_t length)
{
    std::memcpy(der.data() + at, bytes, length);
    at += length;
}

bool SpanEquals(const unsigned char* value, size_t length, const unsigned char* wanted, size_t wantedLength)
{
    return length == wantedLength && std::memcmp(value, wanted, length) == 0;
}

// Both private key structures are a SEQUENCE that spans all of `der` and
// opens with a version INTEGER from `lowest` to `highest`; `fields` gets what
// follows the version.
bool OpenVersionedSequence(const unsigned char* der, size_t length, unsigned char lowest, unsigned char highest,
                           DerReader& fields)
{
    DerReader outer = {der, length};
    const unsigned char* value = nullptr;
    size_t valueLength = 0;
    if (!TakeElement(outer, 0x30, value, valueLength) || outer.left != 0)
        return false;
    fields = DerReader{value, valueLength};
    if (!TakeElement(fields, 0x02, value, valueLength) || valueLength != 1)
        return false;
    return value[0] >= lowest && value[0] <= highest;
}

PrivateKeyParse ParseEcPrivateKey(const unsigned char* der, size_t length, P256PrivateKey& key)
{
    DerReader fields = {};
    if (!OpenVersionedSequence(der, length, 1, 1, fields))
        return PrivateKeyParse::NotP256;
    const unsigned char* value = nullptr;
    size_t valueLength = 0;
    if (!TakeElement(fields, 0x04, value, valueLength) || valueLength == 0 || valueLength > kP256ScalarSize)
        return PrivateKeyParse::NotP256;
    P256PrivateKey parsed;
    std::memset(&parsed, 0, sizeof parsed);
    std::memcpy(parsed.scalar + kP256ScalarSize - valueLength, value, valueLength);

    DerReader optional = fields;
    if (TakeElement(optional, 0xA0, value, valueLength)) {
        if (!SpanEquals(value, valueLength, kCurveOid, sizeof kCurveOid))
            return PrivateKeyParse::NotP256;
        fields = optional;
    }
    bool hasPoint = false;
    optional = fields;
    if (TakeElement(optional, 0xA1, value, valueLength)) {
        if (valueLength != sizeof kPointHead + sizeof parsed.publicKey.point ||
            std::memcmp(value, kPointHead, sizeof kPointHead) != 0)
            return PrivateKeyParse::NotP256;
        std::memcpy(parsed.publicKey.point, value + sizeof kPointHead, sizeof parsed.publicKey.point);
        hasPoint = true;
        fields = optional;
    }
    if (fields.left != 0)
        return PrivateKeyParse::NotP256;
    if (!hasPoint)
        return PrivateKeyParse::NoPublicKey;
    key = parsed;
    return PrivateKeyParse::Ok;
}

}  // namespace

bool ParseP256PublicKeyDer(const unsigned char* der, size_t length, P256PublicKey& key)
{
    const std::vector<unsigned char> zeroKey = EncodeP256PublicKeyDer(P256PublicKey{});
    const size_t prefix = kP256PublicKeyDerSize - sizeof key.point;
    if (length != kP256PublicKeyDerSize || std::memcmp(der, zeroKey.data(), prefix) != 0)
        return false;
    std::memcpy(key.point, der + prefix, sizeof key.point);
    return true;
}

std::vector<unsigned char> EncodeP256PublicKeyDer(const P256PublicKey& key)
{
    std::vector<unsigned char> der(kP256PublicKeyDerSize);
    const unsigned char head[] = {0x30, 0x59};
    size_t at = 0;
    Put(der, at, head, sizeof head);
    Put(der, at, kAlgorithmIdentifier, sizeof kAlgorithmIdentifier);
    Put(der, at, kPointHead, sizeof kPointHead);
    Put(der, at, key.point, sizeof key.point);
    return der;
}

Failure ParsePublicKeyPem(const char* text, size_t length, std::vector<P256PublicKey>& keys)
{
    std::vector<PemBlock> blocks;
    size_t failedBlock = 0;
    if (!ReadPemBlocks(text, length, blocks, failedBlock))
        return Fail(Reason::PublicKeyUnusable, failedBlock);
    if (blocks.empty())
        return Fail(Reason::PublicKeyUnusable, 0);
    std::vector<P256PublicKey> parsed(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].label != kPublicKeyLabel ||
            !ParseP256PublicKeyDer(blocks[i].der.data(), blocks[i].der.size(), parsed[i]))
            return Fail(Reason::PublicKeyUnusable, i + 1);
    }
    keys.swap(parsed);
    return kSuccess;
}

std::string WritePublicKeyPem(const P256PublicKey& key)
{
    const std::vector<unsigned char> der = EncodeP256PublicKeyDer(key);
    return WritePem(kPublicKeyLabel, der.data(), der.size());
}

PrivateKeyParse ParseP256PrivateKeyDer(const unsigned char* der, size_t length, P256PrivateKey& key)
{
    DerReader fields = {};
    if (!OpenVersionedSequence(der, length, 0, 1, fields))
        return PrivateKeyParse::NotP256;
    const unsigned char* value = nullptr;
    size_t valueLength = 0;
    const unsigned char* algorithm = fields.at;
    // Its length is checked first: only then are its bytes known to exist.
    if (!TakeElement(fields, 0x30, value, valueLength) || valueLength != sizeof kAlgorithmIdentifier - 2 ||
        std::memcmp(algorithm, kAlgorithmIdentifier, sizeof kAlgorithmIdentifier) != 0)
        return PrivateKeyParse::NotP256;
    if (!TakeElement(fields, 0x04, value, valueLength))
        return PrivateKeyParse::NotP256;
    // Attributes [0] and a PKCS#8 v2 public key [1] may follow; the point
    // inside the ECPrivateKey is the one used.
    return ParseEcPrivateKey(value, valueLength, key);
}

std::vector<unsigned char> EncodeP256PrivateKeyDer(const P256PrivateKey& key)
{
    // The lengths are fixed: 138 bytes in all, as openssl genpkey writes.
    const unsigned char head[] = {0x30, 0x81, 0x87, 0x02, 0x01, 0x00};
    const unsigned char ecKeyHead[] = {0x04, 0x6D, 0x30, 0x6B, 0x02, 0x01, 0x01, 0x04, 0x20};
    const unsigned char pointTag[] = {0xA1, 0x44};
    std::vector<unsigned char> der(sizeof head + sizeof kAlgorithmIdentifier + sizeof ecKeyHead + sizeof key.scalar +
                                   sizeof pointTag + sizeof kPointHead + sizeof key.publicKey.point);
    size_t at = 0;
    Put(der, at, head, sizeof head);
    Put(der, at, kAlgorithmIdentifier, sizeof kAlgorithmIdentifier);
    Put(der, at, ecKeyHead, sizeof ecKeyHead);
    Put(der, at, key.scalar, sizeof key.scalar);
    Put(der, at, pointTag, sizeof pointTag);
    Put(der, at, kPointHead, sizeof kPointHead);
    Put(der, at, key.publicKey.point, sizeof key.publicKey.point);
    return der;
}
