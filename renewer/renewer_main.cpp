/*
 * Entry point that calls LimitDllSearchToSystemFolder before anything else, then hands RunUpdate
 * to RunProgram.
 */
#include "program_entry.h"
#include "program_name.h"
#include "system_library.h"
#include "update_driver.h"

#include <windows.h>

const char kProgramName[] = "renewer";

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    LimitDllSearchToSystemFolder();
    return RunProgram(RunUpdate);
}
