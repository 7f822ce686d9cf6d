#pragma once
// Reads DER elements one after another from a bounded span: the publisher's
// own key files, read with bounds, never a hostile record.
#include <cstddef>

struct DerReader {
    const unsigned char* at;
    size_t left;
};

// Takes the next element if its tag is `tag`; `value` and `length` span its
// contents. Short-form lengths and the long forms 81 xx and 82 xx xx.
bool TakeElement(DerReader& reader, unsigned char tag, const unsigned char*& value, size_t& length);
