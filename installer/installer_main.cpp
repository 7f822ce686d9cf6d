/*
 * Installer's entry point: limits DLL search to the system folder before any library loads, then
 * hands RunPackage to RunProgram.
 */
#include "package_runner.h"
#include "program_entry.h"
#include "program_name.h"
#include "system_library.h"

#include <windows.h>

const char kProgramName[] = "installer";

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LimitDllSearchToSystemFolder();
    return RunProgram(RunPackage);
}
