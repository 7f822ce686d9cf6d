#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes as lower-case hexadecimal digits, two a byte.
std::string HexLower(const unsigned char* bytes, size_t length);

// A number as "0x" and upper-case hexadecimal digits, as few as it takes:
// how Windows writes an HRESULT or an NTSTATUS, so a reader can look it up.
std::string HexNumber(uint64_t value);
