#pragma once
#include <cstddef>

// The white space of the C locale: what separates record values, what the
// port line may start with. One definition, so the parsers cannot drift apart.
inline bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit in either letter case, -1 for any other byte.
inline int HexDigitValue(char c)
{
    if (IsDecimalDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when text[0, length) equals the lower-case `word` in any letter case.
bool EqualsIgnoringCase(const char* text, size_t length, const char* word);
