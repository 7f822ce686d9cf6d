// The benchmark's package: a setup program's small executable front, to
// which the benchmark appends its payload (Windows ignores bytes after the
// image). It ends at once, so that what is measured is Renewer's run and not
// an installation.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 0;
}
