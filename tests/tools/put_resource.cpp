// Writes any bytes as a program's RENEWER_PUBLIC_KEY resource (or the
// RT_RCDATA resource NAME), which the publisher tool refuses to do with
// anything but good keys and product ids:
//   put_resource PROGRAM FILE [NAME]
// Exit code 0 when written, 1 when not, 2 on bad arguments.
#include "key_resource.h"
#include "win32_holders.h"

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <iterator>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 3 || argc > 4)
        return 2;
    const wchar_t* name = argc == 4 ? argv[3] : kPublicKeyResourceName;
    std::ifstream file(argv[2], std::ios::in | std::ios::binary);
    if (!file.is_open())
        return 1;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Once in a while under a loaded Wine the program file is still held
    // for a moment after it was copied; a few tries ride that out.
    DWORD error = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ScopedResourceUpdate update(BeginUpdateResourceW(argv[1], FALSE));
        if (update.get() != nullptr &&
            UpdateResourceW(update.get(), RT_RCDATA, name, kPublicKeyResourceLanguage,
                            bytes.empty() ? nullptr : &bytes[0], static_cast<DWORD>(bytes.size())) &&
            update.commit())
            return 0;
        error = GetLastError();
        Sleep(200);
    }
    const std::string line = "put_resource: the resource update failed with error " + std::to_string(error) + "\n";
    OutputDebugStringA(line.c_str());
    return 1;
}
