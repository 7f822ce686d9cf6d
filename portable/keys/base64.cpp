#include "keys/base64.h"

/* Base64, RFC 4648 section 4:
       every 3 bytes become 4 characters of A-Z a-z 0-9 + /;
       a last group of 1 byte is written as 2 characters and "==",
       a last group of 2 bytes as 3 characters and "=".
   So a text is a whole number of 4-character groups, "=" appears only at
   the end of the last group, and the bits that the last character carries
   beyond the data are zero. Anything else is refused: a decoder that skips
   what it does not understand lets two different texts stand for one
   signature, and a lenient reading is where parsers of hostile input go
   wrong. */

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1.
int SextetOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

bool DecodeBase64(const char* text, size_t length, std::vector<unsigned char>& bytes)
{
    if (length % 4 != 0)
        return false;
    std::vector<unsigned char> out;
    out.reserve(length / 4 * 3);
    for (size_t group = 0; group < length; group += 4) {
        const bool last = group + 4 == length;
        size_t padding = 0;
        if (last && text[group + 3] == '=')
            padding = text[group + 2] == '=' ? 2 : 1;
        unsigned long bits = 0;
        for (size_t i = 0; i < 4 - padding; ++i) {
            const int sextet = SextetOf(text[group + i]);
            if (sextet < 0)
                return false;
            bits = bits << 6 | static_cast<unsigned long>(sextet);
        }
        bits <<= 6 * padding;
        // Bits beyond the data in the last character must be zero.
        if ((padding == 1 && (bits & 0xFF) != 0) || (padding == 2 && (bits & 0xFFFF) != 0))
            return false;
        out.push_back(static_cast<unsigned char>(bits >> 16));
        if (padding < 2)
            out.push_back(static_cast<unsigned char>(bits >> 8 & 0xFF));
        if (padding < 1)
            out.push_back(static_cast<unsigned char>(bits & 0xFF));
    }
    bytes.swap(out);
    return true;
}

std::string EncodeBase64(const unsigned char* bytes, size_t length)
{
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = length - i < 3 ? length - i : 3;
        unsigned long bits = static_cast<unsigned long>(bytes[i]) << 16;
        if (n > 1)
            bits |= static_cast<unsigned long>(bytes[i + 1]) << 8;
        if (n > 2)
            bits |= bytes[i + 2];
        text.push_back(kAlphabet[bits >> 18 & 63]);
        text.push_back(kAlphabet[bits >> 12 & 63]);
        text.push_back(n > 1 ? kAlphabet[bits >> 6 & 63] : '=');
        text.push_back(n > 2 ? kAlphabet[bits & 63] : '=');
    }
    return text;
}
