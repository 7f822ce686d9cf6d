// Fuzzes the record's signature value: strict base64, then strict DER. Both
// accept one encoding per value, so whatever they accept must be exactly
// what the encoders write for the decoded value.
#include "keys/base64.h"
#include "keys/der_signature.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unsigned char rs[kSignatureSize];
    if (DecodeDerSignature(data, size, rs)) {
        unsigned char der[kMaxDerSignatureSize];
        if (EncodeDerSignature(rs, der) != size || std::memcmp(der, data, size) != 0)
            std::abort();
    }

    const char* text = reinterpret_cast<const char*>(data);
    std::vector<unsigned char> bytes;
    const bool base64 = DecodeBase64(text, size, bytes);
    if (base64 && EncodeBase64(bytes.data(), bytes.size()) != std::string(text, size))
        std::abort();

    unsigned char fromText[kSignatureSize];
    const bool signature = DecodeSignatureText(text, size, fromText);
    if (signature != (base64 && DecodeDerSignature(bytes.data(), bytes.size(), rs)))
        std::abort();
    if (signature && std::memcmp(fromText, rs, sizeof rs) != 0)
        std::abort();
    return 0;
}
