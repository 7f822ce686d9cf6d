#pragma once
// A Windows program read as data, to look at its resources.
#include "diagnosis/failure.h"
#include "win32_holders.h"

#include <string>

// Loads `program` by its full path (given a bare name, LoadLibraryExW
// searches the tool's own folder first and may read another Renewer.exe).
// ResourceNotReadBack, a = Win32 error, when it does not load.
Failure LoadProgramAsData(const std::wstring& program, ScopedModule& module);
