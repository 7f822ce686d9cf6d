#include "program_name.h"
#include "update_driver.h"

#include <windows.h>

#include <exception>

const char kProgramName[] = "renewer";

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // An allocation refused throws, on any thread, up to here: the one thing
    // that throws. A player is better served by exit code 1, with nothing
    // more on the console, than by the runtime's abort dialog.
    try {
        return RunUpdate();
    } catch (const std::exception&) {
        return 1;
    }
}
