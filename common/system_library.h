#pragma once
#include <windows.h>

// Loads `name` (such as L"winhttp.dll") from the system folder by its full
// path, never from the program's folder, where Windows looks first for any
// DLL that is not a known DLL: one dropped into the game folder (by a mod, a
// cracked copy, malware) would run inside the program. A full path works on
// every Windows, unlike LOAD_LIBRARY_SEARCH_SYSTEM32 before Windows 8.
// nullptr on failure, with GetLastError set.
HMODULE LoadSystemLibrary(const wchar_t* name);

// The function `name` of `module` as the type it is known to have; nullptr
// when the module or the function is missing. GetProcAddress gives a generic
// function pointer: the cast through void (*)() tells the compiler the type
// change is meant.
template <typename Function>
Function FindFunction(HMODULE module, const char* name)
{
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
