#pragma once
#include <windows.h>

// Loads `name` (such as L"winhttp.dll") from the system folder by its full
// path, never from the program's folder, where Windows looks first for any
// DLL that is not a known DLL: one dropped into the game folder (by a mod, a
// cracked copy, malware) would run inside the program. A full path works on
// every Windows, unlike LOAD_LIBRARY_SEARCH_SYSTEM32 before Windows 8.
// nullptr on failure, with GetLastError set.
HMODULE LoadSystemLibrary(const wchar_t* name);
