/*
 * Reads one element's tag and length, then moves the reader past the element. On any failure the
 * reader stays where it was.
 */
#include "keys/der_reader.h"

bool TakeElement(DerReader& reader, unsigned char tag, const unsigned char*& value, size_t& length)
{
    if (reader.left < 2 || reader.at[0] != tag)
        return false;
    size_t head = 2;
    length = reader.at[1];
    // 81 05 is one length byte giving 5; 82 01 00 is two bytes giving 256.
    if (length == 0x81 || length == 0x82) {
        const size_t lengthBytes = length - 0x80;
        if (reader.left < 2 + lengthBytes)
            return false;
        length = 0;
        for (size_t i = 0; i < lengthBytes; ++i)
            length = length << 8 | reader.at[2 + i];
        head += lengthBytes;
    } else if (length >= 0x80) {
        return false;
    }
    // Here left is at least head, so the subtraction cannot wrap.
    if (length > reader.left - head)
        return false;
    value = reader.at + head;
    reader.at += head + length;
    reader.left -= head + length;
    return true;
}
