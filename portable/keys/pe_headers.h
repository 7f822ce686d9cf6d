#pragma once
#include <cstddef>
#include <cstdint>

// What a program's headers say about an Authenticode signature.
enum class CertificateTable { Absent, Present, NotAProgram };

// How much of a program's start is read for its headers: they lie in its
// first few KiB.
constexpr size_t kPeHeadersRead = 4096;

// Reads the headers at the start of a PE file (kPeHeadersRead suffice):
// whether its certificate table (data directory 4) is in use. Rewriting the
// resources of a signed program breaks its signature.
CertificateTable FindCertificateTable(const unsigned char* file, size_t length);

// Where the optional header's CheckSum field lies in a PE file; false when
// the headers are not a program's.
bool FindChecksumField(const unsigned char* file, size_t length, size_t& at);

// The checksum a PE file's CheckSum field should hold (ImageHlp's
// CheckSumMappedFile, what the linker writes): the file as 16-bit words
// summed with end-around carry, the field itself counted as zero, plus the
// file's length. Rewriting a program's resources leaves the old value behind.
uint32_t PeChecksum(const unsigned char* file, size_t length, size_t checksumAt);
