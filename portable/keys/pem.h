#pragma once
#include <cstddef>
#include <string>
#include <vector>

// One PEM block: its label ("PUBLIC KEY") and the DER bytes it holds.
struct PemBlock {
    std::string label;
    std::vector<unsigned char> der;
};

// Reads text that is nothing but PEM blocks and blank lines (see the .cpp).
// On failure returns false with `failedBlock` the 1-based number of the block
// that is broken, or of the block that text outside the blocks precedes.
bool ReadPemBlocks(const char* text, size_t length, std::vector<PemBlock>& blocks, size_t& failedBlock);

// A block as OpenSSL writes it: base64 lines of 64 characters, LF line ends.
std::string WritePem(const std::string& label, const unsigned char* der, size_t length);
