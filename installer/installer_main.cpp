#include "package_runner.h"

#include <windows.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // An allocation refused throws up to here, as in Renewer: exit code 1.
    try {
        return RunPackage();
    } catch (const std::exception&) {
        return 1;
    }
}
