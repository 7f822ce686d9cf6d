/*
 * Writes and reads the note kept beside a partial download, and decides whether a kept part may be
 * resumed. NoteFor builds a note from the record's check, and FormatPartialNote writes the exact
 * form ParsePartialNote accepts. PartialBelongs then needs the note to match the check and the
 * part to be shorter than the package.
 */
#include "package/partial_download.h"

#include "text/decimal.h"
#include "text/hex.h"

#include <cstring>

/* The note beside a kept partial download, three LF-ended lines:
     renewer-partial-v1
     size=<decimal, no sign>
     sha256=<64 hexadecimal digits>
   Anything else is no note, and the scratch file it sits beside is removed. */

namespace {

constexpr char kMagic[] = "renewer-partial-v1\n";

// The value of "<key>=<value>\n" at `at`; advances past the line.
bool TakeLine(const char* data, size_t length, size_t& at, const char* key, const char*& value, size_t& valueLength)
{
    const size_t keyLength = std::strlen(key);
    // Needs room for "<key>=" before reading; callers keep at within length.
    if (length - at < keyLength + 1 || std::memcmp(data + at, key, keyLength) != 0 || data[at + keyLength] != '=')
        return false;
    const size_t start = at + keyLength + 1;
    // A value must end in LF; a last line without one is no note.
    const void* lineEnd = std::memchr(data + start, '\n', length - start);
    if (lineEnd == nullptr)
        return false;
    value = data + start;
    valueLength = static_cast<size_t>(static_cast<const char*>(lineEnd) - value);
    at = start + valueLength + 1;
    return true;
}

}  // namespace

std::string FormatPartialNote(const PartialNote& note)
{
    return std::string(kMagic) + "size=" + std::to_string(note.size) + "\nsha256=" + HexLower(note.sha256, kSha256Size) +
           "\n";
}

bool ParsePartialNote(const char* data, size_t length, PartialNote& note)
{
    // Leaves out the array's terminating NUL; the LF is compared.
    const size_t magicLength = sizeof kMagic - 1;
    if (length < magicLength || std::memcmp(data, kMagic, magicLength) != 0)
        return false;
    size_t at = magicLength;
    const char* value = nullptr;
    size_t valueLength = 0;
    // Parsed into a local copy so `note` is left as it was on failure.
    PartialNote parsed = {};
    // at != length: any byte after the sha256 line rejects the note.
    if (!TakeLine(data, length, at, "size", value, valueLength) ||
        !ParseDecimal(value, valueLength, UINT64_MAX, parsed.size) ||
        !TakeLine(data, length, at, "sha256", value, valueLength) || !ParseSha256Hex(value, valueLength, parsed.sha256) ||
        at != length)
        return false;
    note = parsed;
    return true;
}

bool CanResume(const PackageCheck& check)
{
    // Both size and digest are needed, since PartialBelongs compares both with the note.
    return !check.malformed && check.sizeNamed && check.sha256Named;
}

PartialNote NoteFor(const PackageCheck& check)
{
    PartialNote note = {};
    note.size = check.size;
    std::memcpy(note.sha256, check.sha256, kSha256Size);
    return note;
}

bool PartialBelongs(const PartialNote& note, uint64_t partLength, const PackageCheck& check)
{
    // A zero-length part holds nothing to resume, and one as long as the package is no partial.
    return CanResume(check) && note.size == check.size && std::memcmp(note.sha256, check.sha256, kSha256Size) == 0 &&
           partLength > 0 && partLength < check.size;
}
