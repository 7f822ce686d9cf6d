// Adds a certificate authority to the "Root" store of the Wine prefix it runs
// in, so that the https cases' own authority is trusted there and nowhere
// else (the machine's trust store is left alone):
//   trust_ca CERTIFICATE.der
// Exit code 0 when the store holds it, 1 when it could not be added, 2 on
// bad arguments.
#include <windows.h>
#include <shellapi.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty())
        return 2;
    return CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(der.data()),
                                                   static_cast<DWORD>(der.size()))
               ? 0
               : 1;
}
