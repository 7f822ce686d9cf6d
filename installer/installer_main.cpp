#include "package_runner.h"
#include "program_name.h"

#include <windows.h>

#include <exception>

const char kProgramName[] = "installer";

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // An allocation refused throws up to here, as in Renewer: exit code 1.
    try {
        return RunPackage();
    } catch (const std::exception&) {
        return 1;
    }
}
