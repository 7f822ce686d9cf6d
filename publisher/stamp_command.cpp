#include "commands.h"

#include "key_files.h"
#include "key_resource.h"
#include "p256_keys.h"
#include "pe_headers.h"
#include "tool_io.h"
#include "win32_holders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stamping changes the file, so it must come before Authenticode signing:
// afterwards it would break the signature players' Windows checks.
std::string RefuseSignedProgram(const std::wstring& program)
{
    ScopedHandle file(CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    unsigned char headers[4096];
    DWORD read = 0;
    if (!file.valid() || !ReadFile(file.get(), headers, sizeof headers, &read, nullptr))
        return Utf8(program) + " cannot be read " + Win32ErrorText(GetLastError());
    switch (FindCertificateTable(headers, read)) {
    case CertificateTable::Absent: return std::string();
    case CertificateTable::Present:
        return Utf8(program) + " is Authenticode-signed already; stamp the unsigned build, then sign it";
    case CertificateTable::NotAProgram: break;
    }
    return Utf8(program) + " is not a Windows program";
}

// Writes the key resource into the program file; the update is thrown away
// on any failure, leaving the file as it was.
std::string WriteKeyResource(const std::wstring& program, const std::string& text)
{
    ScopedResourceUpdate update(BeginUpdateResourceW(program.c_str(), FALSE));
    if (update.get() == nullptr)
        return Utf8(program) + " cannot be opened for its resources " + Win32ErrorText(GetLastError());
    if (!UpdateResourceW(update.get(), RT_RCDATA, kPublicKeyResourceName, kPublicKeyResourceLanguage,
                         const_cast<char*>(text.data()), static_cast<DWORD>(text.size())))
        return "the key resource cannot be written into " + Utf8(program) + " " + Win32ErrorText(GetLastError());
    if (!update.commit())
        return Utf8(program) + " cannot be rewritten " + Win32ErrorText(GetLastError());
    return std::string();
}

// EndUpdateResourceW keeps the CheckSum field of the file it rewrote, which
// then no longer matches. Windows ignores it in programs, but a wrong one
// makes the stamped program differ from what osslsigncode remove-signature
// gives back of the signed one, which is how a signed release is checked
// against its source.
std::string WriteChecksum(const std::wstring& program)
{
    std::string bytes;
    std::string problem = ReadWholeFile(program, bytes);
    if (!problem.empty())
        return problem;
    const unsigned char* file = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 0;
    if (!FindChecksumField(file, bytes.size(), at))
        return Utf8(program) + " is no Windows program after stamping";
    const uint32_t checksum = PeChecksum(file, bytes.size(), at);
    unsigned char field[4];
    for (size_t i = 0; i < 4; ++i)
        field[i] = static_cast<unsigned char>(checksum >> (8 * i));
    ScopedHandle out(CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(at);
    DWORD written = 0;
    if (!out.valid() || !SetFilePointerEx(out.get(), position, nullptr, FILE_BEGIN) ||
        !WriteFile(out.get(), field, sizeof field, &written, nullptr) || written != sizeof field)
        return "the checksum of " + Utf8(program) + " cannot be written " + Win32ErrorText(GetLastError());
    return std::string();
}

// Reads the resource back as Renewer will find it.
std::string CheckKeyResource(const std::wstring& program, const std::string& text)
{
    // By its full path: given a bare name, LoadLibraryExW searches the
    // tool's own folder first and may read another Renewer.exe.
    wchar_t fullPath[MAX_PATH * 4];
    const DWORD length = GetFullPathNameW(program.c_str(), MAX_PATH * 4, fullPath, nullptr);
    if (length == 0 || length >= MAX_PATH * 4)
        return Utf8(program) + " cannot be found again " + Win32ErrorText(GetLastError());
    ScopedModule module(LoadLibraryExW(fullPath, nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (module.get() == nullptr)
        return Utf8(program) + " cannot be read back " + Win32ErrorText(GetLastError());
    std::string found;
    if (!ReadKeyResource(module.get(), found))
        return Utf8(program) + " has no key resource after stamping";
    if (found != text)
        return Utf8(program) + " holds another key resource than the one written";
    return std::string();
}

}  // namespace

int RunStamp(const Invocation& invocation)
{
    const std::wstring& program = invocation.arguments[0];
    std::string resource;
    size_t count = 0;
    for (size_t i = 1; i < invocation.arguments.size(); ++i) {
        std::vector<P256PublicKey> keys;
        std::string text;
        const std::string problem = ReadPublicKeyFile(invocation.arguments[i], keys, text);
        if (!problem.empty()) {
            PrintError(problem + "; nothing was stamped");
            return 1;
        }
        // Written anew as OpenSSL writes keys: no CR, no notes, nothing the
        // resource's strict reader could stumble on.
        for (const P256PublicKey& key : keys)
            resource += WritePublicKeyPem(key);
        count += keys.size();
    }
    std::string problem = RefuseSignedProgram(program);
    if (problem.empty())
        problem = WriteKeyResource(program, resource);
    if (problem.empty())
        problem = WriteChecksum(program);
    if (problem.empty())
        problem = CheckKeyResource(program, resource);
    if (!problem.empty()) {
        PrintError(problem);
        return 1;
    }
    PrintOut("stamped " + std::to_string(count) + (count == 1 ? " public key" : " public keys") + " into " +
             Utf8(program) + "; from now on it accepts only records signed by " +
             (count == 1 ? "its private key" : "one of their private keys") + "\n");
    return 0;
}
