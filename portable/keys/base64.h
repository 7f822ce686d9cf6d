#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Strict base64 (RFC 4648, standard alphabet, padding required). Decodes
// text[0, length) into `bytes` and returns true only when the text is
// exactly what EncodeBase64 would write for them: no line breaks, blanks,
// URL-safe letters, missing or surplus "=", or stray bits in the last
// character. `bytes` is left alone on failure.
bool DecodeBase64(const char* text, size_t length, std::vector<unsigned char>& bytes);

std::string EncodeBase64(const unsigned char* bytes, size_t length);
