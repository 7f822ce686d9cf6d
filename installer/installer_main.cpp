#include "input_idle.h"
#include "package_runner.h"

#include <windows.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    DeclareInputIdle();
    try {
        return RunPackage();
    } catch (const std::exception&) {
        return 1;
    }
}
