#include "commands.h"

#include "key_files.h"
#include "key_resource.h"
#include "keys/p256_keys.h"
#include "keys/pe_headers.h"
#include "program_resources.h"
#include "record/release_product.h"
#include "record/version_record.h"
#include "small_file.h"
#include "tool_io.h"
#include "win32_holders.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stamping changes the file, so it must come before Authenticode signing:
// afterwards it would break the signature players' Windows checks.
Failure RefuseSignedProgram(const std::wstring& program)
{
    ScopedHandle file(CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    unsigned char headers[kPeHeadersRead];
    DWORD read = 0;
    if (!file.valid() || !ReadFile(file.get(), headers, sizeof headers, &read, nullptr))
        return Fail(Reason::FileUnreadable, GetLastError());
    switch (FindCertificateTable(headers, read)) {
    case CertificateTable::Absent: return kSuccess;
    case CertificateTable::Present: return Fail(Reason::ProgramSigned);
    case CertificateTable::NotAProgram: break;
    }
    return Fail(Reason::NotAProgram);
}

// A program stamped with a product keeps it when stamped again without one:
// resources are replaced, never taken away (Wine cannot take one away at
// all). So such a stamp is refused rather than leave a product the
// publisher may think gone.
Failure RefuseDroppingProduct(const std::wstring& program, const std::string& product)
{
    ScopedModule module;
    if (!product.empty() || LoadProgramAsData(program, module).failed())
        return kSuccess;  // a program that does not load fails at its stamping
    std::string stamped;
    const Failure unusable = ReadStampedProduct(module.get(), stamped);
    return unusable.failed() || !stamped.empty() ? Fail(Reason::ProductStampedAlready) : kSuccess;
}

// Writes the key resource, and the product resource when there is one, into
// the program file; the update is thrown away on any failure, leaving the
// file as it was.
Failure WriteKeyResource(const std::wstring& program, const std::string& text, const std::string& product)
{
    ScopedResourceUpdate update(BeginUpdateResourceW(program.c_str(), FALSE));
    if (update.get() == nullptr ||
        !UpdateResourceW(update.get(), RT_RCDATA, kPublicKeyResourceName, kPublicKeyResourceLanguage,
                         const_cast<char*>(text.data()), static_cast<DWORD>(text.size())) ||
        (!product.empty() &&
         !UpdateResourceW(update.get(), RT_RCDATA, kProductResourceName, kPublicKeyResourceLanguage,
                          const_cast<char*>(product.data()), static_cast<DWORD>(product.size()))) ||
        !update.commit())
        return Fail(Reason::ResourceNotWritten, GetLastError());
    return kSuccess;
}

// EndUpdateResourceW keeps the CheckSum field of the file it rewrote, which
// then no longer matches. Windows ignores it in programs, but a wrong one
// makes the stamped program differ from what osslsigncode remove-signature
// gives back of the signed one, which is how a signed release is checked
// against its source.
Failure WriteChecksum(const std::wstring& program)
{
    std::string bytes;
    const Failure failure = ReadSmallFile(program.c_str(), bytes);
    if (failure.failed())
        return failure;
    const unsigned char* file = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 0;
    if (!FindChecksumField(file, bytes.size(), at))
        return Fail(Reason::NotAProgram);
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
        return Fail(Reason::ChecksumNotWritten, GetLastError());
    return kSuccess;
}

// Reads the resources back as Renewer will find them.
Failure CheckKeyResource(const std::wstring& program, const std::string& text, const std::string& product)
{
    ScopedModule module;
    const Failure failure = LoadProgramAsData(program, module);
    if (failure.failed())
        return failure;
    std::string found;
    if (!ReadKeyResource(module.get(), found))
        return Fail(Reason::ResourceMissing);
    std::string stampedProduct;
    if (found != text || ReadStampedProduct(module.get(), stampedProduct).failed() || stampedProduct != product)
        return Fail(Reason::ResourceDiffers);
    return kSuccess;
}

}  // namespace

int RunStamp(const Invocation& invocation)
{
    const std::wstring& program = invocation.arguments[0];
    const auto productOption = invocation.options.find(L"--product");
    const std::string product = productOption == invocation.options.end() ? std::string() : Utf8(productOption->second);
    if (productOption != invocation.options.end() && !IsProductId(product)) {
        PrintFailure(About("--product " + product, Fail(Reason::ProductOptionMalformed, kProductIdMost)));
        PrintError("nothing was stamped");
        return 1;
    }
    std::string resource;
    size_t count = 0;
    for (size_t i = 1; i < invocation.arguments.size(); ++i) {
        std::vector<P256PublicKey> keys;
        std::string text;
        const Failure failure = ReadPublicKeyFile(invocation.arguments[i], keys, text);
        if (failure.failed()) {
            PrintFailure(About(invocation.arguments[i], failure));
            PrintError("nothing was stamped");
            return 1;
        }
        // Written anew as OpenSSL writes keys: no CR, no notes, nothing the
        // resource's strict reader could stumble on.
        for (const P256PublicKey& key : keys)
            resource += WritePublicKeyPem(key);
        count += keys.size();
    }
    Failure failure = RefuseSignedProgram(program);
    if (!failure.failed())
        failure = RefuseDroppingProduct(program, product);
    if (!failure.failed())
        failure = WriteKeyResource(program, resource, product);
    if (!failure.failed())
        failure = WriteChecksum(program);
    if (!failure.failed())
        failure = CheckKeyResource(program, resource, product);
    if (failure.failed())
        return PrintFailure(About(program, failure));
    PrintOut("stamped " + std::to_string(count) + (count == 1 ? " public key" : " public keys") +
             (product.empty() ? std::string() : " and the product " + product) + " into " + Utf8(program) +
             "; from now on it accepts only records signed by " +
             (count == 1 ? "its private key" : "one of their private keys") +
             (product.empty() ? std::string() : " for " + product) + "\n");
    return 0;
}
