#pragma once
#include <cstddef>

// What a program's headers say about an Authenticode signature.
enum class CertificateTable { Absent, Present, NotAProgram };

// Reads the headers at the start of a PE file (the first few KiB suffice):
// whether its certificate table (data directory 4) is in use. Rewriting the
// resources of a signed program breaks its signature.
CertificateTable FindCertificateTable(const unsigned char* file, size_t length);
