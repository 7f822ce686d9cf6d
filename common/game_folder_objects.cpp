#include "game_folder_objects.h"

#include <windows.h>

namespace {

// Calls `get(buffer, size)` as the path calls want: the first call with no
// buffer tells the size. Empty on failure.
template <typename Get>
std::wstring GetPath(Get get)
{
    const DWORD size = get(nullptr, 0);
    if (size == 0)
        return std::wstring();
    std::wstring path(size, L'\0');
    const DWORD length = get(&path[0], size);
    if (length == 0 || length >= size)
        return std::wstring();
    path.resize(length);
    return path;
}

// The current directory as a full path, with short 8.3 components spelled
// out: "C:\PROGRA~2\Kestrova" and "C:\Program Files (x86)\Kestrova" are one
// folder and must name one lock.
std::wstring GameFolderPath()
{
    const std::wstring full = GetPath([](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(L".", size, buffer, nullptr);
    });
    if (full.empty())
        return full;
    const std::wstring expanded = GetPath([&full](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(full.c_str(), buffer, size);
    });
    return expanded.empty() ? full : expanded;
}

// File names are case-insensitive beyond ASCII too. The invariant locale's
// upper case is kernel32's: CharUpperBuffW would load user32 into every
// program that shares this file, for nothing but a case mapping. Should the
// mapping fail, the name still folds ASCII.
std::wstring UpperCase(const std::wstring& text)
{
    const int length = static_cast<int>(text.size());
    const int upperLength =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, nullptr, 0, nullptr, nullptr, 0);
    if (upperLength <= 0)
        return text;
    std::wstring upper(static_cast<size_t>(upperLength), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), length, &upper[0], upperLength,
                      nullptr, nullptr, 0) != upperLength)
        return text;
    return upper;
}

}  // namespace

bool GameFolderObjectName(FolderObject object, std::wstring& name)
{
    const std::wstring folder = GameFolderPath();
    if (folder.empty())
        return false;
    const std::wstring upper = UpperCase(folder);
    const std::string ascii = FolderObjectName(object, std::u16string(upper.begin(), upper.end()));
    name.assign(ascii.begin(), ascii.end());
    return true;
}
