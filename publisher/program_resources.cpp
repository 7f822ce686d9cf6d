/*
 * Loads a program as a data file by its full path, so its resources can be read without running
 * it.
 */
#include "program_resources.h"

Failure LoadProgramAsData(const std::wstring& program, ScopedModule& module)
{
    wchar_t fullPath[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(program.c_str(), MAX_PATH * 4, fullPath, nullptr);
    // A length at or past the buffer size is the size GetFullPathNameW would need, so such a path
    // fails.
    if (length == 0 || length >= MAX_PATH * 4)
        return Fail(Reason::ResourceNotReadBack, GetLastError());
    module.reset(LoadLibraryExW(fullPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (module.get() == nullptr)
        return Fail(Reason::ResourceNotReadBack, GetLastError());
    return kSuccess;
}
