#pragma once
#include <windows.h>

// Loads `name` (such as L"winhttp.dll") from the system folder by its full
// path, never from the program's folder, where Windows looks first for any
// DLL that is not a known DLL: one dropped into the game folder (by a mod, a
// cracked copy, malware) would run inside the program. A full path works on
// every Windows, unlike LOAD_LIBRARY_SEARCH_SYSTEM32 before Windows 8.
// nullptr on failure, with GetLastError set.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Makes the system folder the only place this process looks for a DLL named
// without a path, its own folder included: a system DLL loaded by full path
// still loads its own dependencies by name, and without this Windows would
// look for those in the game folder first. Every program calls it first
// thing, before any library is loaded. Does nothing on a Windows without
// SetDefaultDllDirectories (Vista, and 7 without its 2011 loader update).
void LimitDllSearchToSystemFolder();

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
