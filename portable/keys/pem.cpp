#include "keys/pem.h"

#include "keys/base64.h"

#include <cstring>

/* PEM text, as OpenSSL reads and writes it, without its extras:
       -----BEGIN <label>-----
       <base64, split over lines of any width>
       -----END <label>-----
   - lines end in LF or CR LF, the last one may have no line end, and blanks
     (space, tab) at the end of a line are ignored: editors add and strip them;
   - outside the blocks there may be blank lines and nothing else, so a note
     or a second kind of block cannot hide among keys;
   - inside a block every line is base64 text: no "Proc-Type:" headers
     (encryption) and no blank lines; the lines joined are strict base64;
   - END names the label BEGIN named;
   - a UTF-8 byte-order mark may open the text: Windows editors write one.
   A NUL byte is no text and breaks the block it is in. */

namespace {

constexpr char kBegin[] = "-----BEGIN ";
constexpr char kEnd[] = "-----END ";
constexpr char kDashes[] = "-----";

struct Line {
    const char* text;
    size_t length;
};

// Takes the next line from text[at, length), without its line end and
// trailing blanks; false at the end of the text.
bool NextLine(const char* text, size_t length, size_t& at, Line& line)
{
    if (at >= length)
        return false;
    const char* lf = static_cast<const char*>(std::memchr(text + at, '\n', length - at));
    const size_t end = lf ? static_cast<size_t>(lf - text) : length;
    size_t trimmed = end;
    while (trimmed > at && (text[trimmed - 1] == ' ' || text[trimmed - 1] == '\t' || text[trimmed - 1] == '\r'))
        --trimmed;
    line.text = text + at;
    line.length = trimmed - at;
    at = lf ? end + 1 : length;
    return true;
}

bool StartsWith(const Line& line, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return line.length >= n && std::memcmp(line.text, prefix, n) == 0;
}

// The label of a "-----BEGIN <label>-----" or "-----END <label>-----" line.
bool BoundaryLabel(const Line& line, const char* prefix, std::string& label)
{
    const size_t prefixLength = std::strlen(prefix);
    const size_t dashes = std::strlen(kDashes);
    if (!StartsWith(line, prefix) || line.length < prefixLength + dashes + 1 ||
        std::memcmp(line.text + line.length - dashes, kDashes, dashes) != 0)
        return false;
    label.assign(line.text + prefixLength, line.length - prefixLength - dashes);
    return label.find('-') == std::string::npos;
}

bool IsBlank(const Line& line)
{
    return line.length == 0;  // trailing blanks are already trimmed
}

}  // namespace

bool ReadPemBlocks(const char* text, size_t length, std::vector<PemBlock>& blocks, size_t& failedBlock)
{
    blocks.clear();
    size_t at = length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    Line line;
    while (NextLine(text, length, at, line)) {
        failedBlock = blocks.size() + 1;
        if (IsBlank(line))
            continue;
        PemBlock block;
        if (!BoundaryLabel(line, kBegin, block.label))
            return false;
        std::string body;
        std::string endLabel;
        for (;;) {
            if (!NextLine(text, length, at, line) || IsBlank(line))
                return false;
            if (BoundaryLabel(line, kEnd, endLabel))
                break;
            body.append(line.text, line.length);
        }
        if (endLabel != block.label || !DecodeBase64(body.data(), body.size(), block.der))
            return false;
        blocks.push_back(std::move(block));
    }
    return true;
}

std::string WritePem(const std::string& label, const unsigned char* der, size_t length)
{
    const std::string body = EncodeBase64(der, length);
    std::string text = kBegin + label + kDashes + "\n";
    for (size_t i = 0; i < body.size(); i += 64)
        text += body.substr(i, 64) + "\n";
    return text + kEnd + label + kDashes + "\n";
}
