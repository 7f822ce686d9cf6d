/*
 * Case-insensitive comparison against a lower-case word.
 */
#include "text/ascii.h"

#include <cstring>

bool EqualsIgnoringCase(const char* text, size_t length, const char* word)
{
    if (length != std::strlen(word))
        return false;
    for (size_t i = 0; i < length; ++i) {
        // Only the text is lowered, so an upper-case letter in word never matches.
        if (LowerAscii(text[i]) != word[i])
            return false;
    }
    return true;
}
