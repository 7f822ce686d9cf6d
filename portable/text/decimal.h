#pragma once
#include <cstddef>
#include <cstdint>

// The one decimal reader. Reads the run of digits at the start of
// text[0, length), stopping at the first other byte; the value saturates at
// `limit` (and `overLimit` is set) so no run of digits can overflow. Returns
// how many digits were read.
size_t ScanDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value, bool& overLimit);

// True when text[0, length) is one or more digits and nothing else, and the
// number is at most `limit`. `value` is set only then.
bool ParseDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value);

// Like ParseDecimal, but only in the number's one written form: no leading
// zeros ("0" alone stands for zero). For values that are compared or signed
// as text, where "01" and "1" must not both pass.
bool ParseCanonicalDecimal(const char* text, size_t length, uint64_t limit, uint64_t& value);

// A field of exactly `digits` digits at text[0, digits), as times write
// their year, month and seconds, whose value lies from `lowest` to
// `highest`. `field` is set only then.
bool ParseDecimalField(const char* text, size_t digits, uint32_t lowest, uint32_t highest, uint32_t& field);
