/*
 * Reads unsigned decimal text up to a caller's limit. ScanDecimal counts the whole digit run and
 * saturates instead of overflowing. The other readers build on it: whole text only, then no
 * leading zero, then a fixed-width ranged field.
 */
#include "text/decimal.h"

#include "text/ascii.h"

size_t ScanDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value, bool& overLimit)
{
    uint64_t number = 0;
    overLimit = false;
    size_t i = 0;
    for (; i < length && IsDecimalDigit(text[i]); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // This keeps number * 10 + digit within limit without overflow; with limit 100, number 10
        // and digit 1, (100 - 1) / 10 = 9 < 10, so the value saturates at 100.
        if (overLimit || digit > limit || number > (limit - digit) / 10) {
            overLimit = true;
            number = limit;
            continue;
        }
        number = number * 10 + digit;
    }
    value = number;
    return i;
}

bool ParseDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value)
{
    uint64_t number = 0;
    bool overLimit = false;
    if (length == 0 || ScanDecimal(text, length, limit, number, overLimit) != length || overLimit)
        return false;
    value = number;
    return true;
}

bool ParseCanonicalDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value)
{
    // "0" alone passes; "01" fails here.
    if (length > 1 && text[0] == '0')
        return false;
    return ParseDecimal(text, length, limit, value);
}

bool ParseDecimalField(const char* text, size_t digits, uint32_t lowest, uint32_t highest, uint32_t& field)
{
    uint64_t value = 0;
    if (!ParseDecimal(text, digits, highest, value) || value < lowest)
        return false;
    field = static_cast<uint32_t>(value);
    return true;
}
