#include "keys/pe_headers.h"

#include <cstdint>

/* The parts of a PE file read here, all little-endian:
       0x00  "MZ"
       0x3C  uint32 e_lfanew: where the PE header starts
       e_lfanew + 0          "PE\0\0"
       e_lfanew + 4          COFF header, 20 bytes
       e_lfanew + 24         optional header: uint16 magic, 0x10B (PE32) or
                             0x20B (PE32+); NumberOfRvaAndSizes at +92 (PE32)
                             or +108 (PE32+), the data directories right
                             after it, 8 bytes each (offset, size)
   Directory 4 is the certificate table; a size other than 0 means the file
   carries a signature. The optional header's uint32 CheckSum is at +64 in
   both forms. Every offset is checked against the bytes given. */

namespace {

bool Read(const unsigned char* file, size_t length, size_t at, size_t width, uint32_t& value)
{
    if (at > length || width > length - at)
        return false;
    value = 0;
    for (size_t i = width; i > 0; --i)
        value = value << 8 | file[at + i - 1];
    return true;
}

// Where the optional header begins, and its magic when it is PE32 or PE32+.
bool FindOptionalHeader(const unsigned char* file, size_t length, size_t& optionalAt, uint32_t& magic)
{
    uint32_t peAt = 0;
    uint32_t signature = 0;
    if (length < 2 || file[0] != 'M' || file[1] != 'Z' || !Read(file, length, 0x3C, 4, peAt) ||
        !Read(file, length, peAt, 4, signature) || signature != 0x00004550 ||
        !Read(file, length, static_cast<size_t>(peAt) + 24, 2, magic) || (magic != 0x10B && magic != 0x20B))
        return false;
    optionalAt = static_cast<size_t>(peAt) + 24;
    return true;
}

}  // namespace

bool FindChecksumField(const unsigned char* file, size_t length, size_t& at)
{
    size_t optionalAt = 0;
    uint32_t magic = 0;
    uint32_t checksum = 0;
    if (!FindOptionalHeader(file, length, optionalAt, magic) || !Read(file, length, optionalAt + 64, 4, checksum))
        return false;
    at = optionalAt + 64;
    return true;
}

uint32_t PeChecksum(const unsigned char* file, size_t length, size_t checksumAt)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < length; i += 2) {
        if (i >= checksumAt && i < checksumAt + 4)
            continue;
        const uint32_t word = file[i] | (i + 1 < length ? file[i + 1] << 8 : 0);
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint32_t>(sum + length);
}

CertificateTable FindCertificateTable(const unsigned char* file, size_t length)
{
    size_t optionalAt = 0;
    uint32_t magic = 0;
    if (!FindOptionalHeader(file, length, optionalAt, magic))
        return CertificateTable::NotAProgram;
    const size_t countAt = optionalAt + (magic == 0x10B ? 92 : 108);
    uint32_t directories = 0;
    if (!Read(file, length, countAt, 4, directories))
        return CertificateTable::NotAProgram;
    if (directories <= 4)
        return CertificateTable::Absent;
    uint32_t size = 0;
    if (!Read(file, length, countAt + 4 + 4 * 8 + 4, 4, size))
        return CertificateTable::NotAProgram;
    return size != 0 ? CertificateTable::Present : CertificateTable::Absent;
}
