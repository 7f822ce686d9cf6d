#include "keys/der_signature.h"

#include "keys/base64.h"

#include <cstring>
#include <vector>

/* An ECDSA signature in strict DER:
       30 L                      SEQUENCE, L = the length of what follows
         02 Lr r-bytes           INTEGER r
         02 Ls s-bytes           INTEGER s
   - every length is one byte below 0x80 (short form): the whole thing is at
     most 72 bytes, so a long-form length is never needed and never minimal;
   - an integer is minimal and positive: its first byte is 00 only when the
     next byte has its top bit set (the sign), and it never has the top bit
     set itself; without that sign byte it has 1 to 32 bytes, and it is not
     zero (no signature has r or s of zero);
   - L covers exactly the two integers, and nothing follows the sequence.
   Accepting only one encoding per signature leaves no room for the parser to
   read past its input or for two texts to pass as one signature. */

namespace {

constexpr unsigned char kSequenceTag = 0x30;
constexpr unsigned char kIntegerTag = 0x02;

// Reads one INTEGER at der[at, end) into the 32 bytes at `scalar`, right
// aligned; moves `at` past it.
bool ReadScalar(const unsigned char* der, size_t end, size_t& at, unsigned char* scalar)
{
    if (end - at < 2 || der[at] != kIntegerTag)
        return false;
    size_t length = der[at + 1];
    if (length >= 0x80 || length == 0 || length > end - at - 2)
        return false;
    const unsigned char* value = der + at + 2;
    at += 2 + length;
    if (value[0] & 0x80)
        return false;  // negative
    if (value[0] == 0x00 && length > 1) {
        if ((value[1] & 0x80) == 0)
            return false;  // a leading zero the sign did not need
        ++value;
        --length;
    }
    if (length > kP256ScalarSize)
        return false;
    std::memset(scalar, 0, kP256ScalarSize - length);
    std::memcpy(scalar + kP256ScalarSize - length, value, length);
    for (size_t i = 0; i < kP256ScalarSize; ++i) {
        if (scalar[i] != 0)
            return true;
    }
    return false;  // zero
}

// Writes the 32-byte scalar as a minimal positive INTEGER at der[at];
// returns the new end.
size_t WriteScalar(const unsigned char* scalar, unsigned char* der, size_t at)
{
    size_t skip = 0;
    while (skip + 1 < kP256ScalarSize && scalar[skip] == 0)
        ++skip;
    const bool sign = (scalar[skip] & 0x80) != 0;
    const size_t length = kP256ScalarSize - skip + (sign ? 1 : 0);
    der[at++] = kIntegerTag;
    der[at++] = static_cast<unsigned char>(length);
    if (sign)
        der[at++] = 0x00;
    std::memcpy(der + at, scalar + skip, kP256ScalarSize - skip);
    return at + kP256ScalarSize - skip;
}

}  // namespace

bool DecodeDerSignature(const unsigned char* der, size_t length, unsigned char rs[kSignatureSize])
{
    if (length < 2 || der[0] != kSequenceTag || der[1] >= 0x80 || der[1] != length - 2)
        return false;
    size_t at = 2;
    return ReadScalar(der, length, at, rs) && ReadScalar(der, length, at, rs + kP256ScalarSize) && at == length;
}

size_t EncodeDerSignature(const unsigned char rs[kSignatureSize], unsigned char der[kMaxDerSignatureSize])
{
    size_t end = WriteScalar(rs, der, 2);
    end = WriteScalar(rs + kP256ScalarSize, der, end);
    der[0] = kSequenceTag;
    der[1] = static_cast<unsigned char>(end - 2);
    return end;
}

bool DecodeSignatureText(const char* text, size_t length, unsigned char rs[kSignatureSize])
{
    // Longer text cannot hold a signature; refusing it first keeps hostile
    // records from costing an allocation of their size.
    if (length > (kMaxDerSignatureSize + 2) / 3 * 4)
        return false;
    std::vector<unsigned char> der;
    return DecodeBase64(text, length, der) && DecodeDerSignature(der.data(), der.size(), rs);
}
