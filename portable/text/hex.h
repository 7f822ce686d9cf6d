#pragma once
#include <cstddef>
#include <string>

// Bytes as lower-case hexadecimal digits, two a byte.
std::string HexLower(const unsigned char* bytes, size_t length);
