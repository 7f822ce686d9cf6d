/*
 * Converts ANSI code-page text to UTF-16 with two MultiByteToWideChar calls, one to size the
 * result and one to fill it.
 */
#include "ansi_to_wide.h"

#include <windows.h>

#include <cstring>

std::wstring AnsiToWide(const char* text)
{
    const int inputLength = static_cast<int>(std::strlen(text));
    if (inputLength == 0)
        return std::wstring();
    // Passing the length rather than -1 keeps the terminating NUL out of the count.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, inputLength, nullptr, 0);
    if (wideLength <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, inputLength, &wide[0], wideLength);
    return wide;
}
