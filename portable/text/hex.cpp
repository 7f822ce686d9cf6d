/*
 * Writes bytes and numbers as hexadecimal text through one digit lookup.
 */
#include "text/hex.h"

namespace {

char HexDigit(unsigned value, bool upper)
{
    // Only the low four bits pick the digit, so callers pass a byte or number unmasked.
    return (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value & 0xF];
}

}  // namespace

std::string HexLower(const unsigned char* bytes, size_t length)
{
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text.push_back(HexDigit(bytes[i] >> 4, false));
        text.push_back(HexDigit(bytes[i], false));
    }
    return text;
}

std::string HexNumber(uint64_t value)
{
    std::string digits;
    // The do-while gives zero one digit, "0x0"; each digit is put in front, since the lowest comes
    // first.
    do {
        digits.insert(digits.begin(), HexDigit(static_cast<unsigned>(value), true));
        value >>= 4;
    } while (value != 0);
    return "0x" + digits;
}
