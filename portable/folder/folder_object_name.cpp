#include "folder/folder_object_name.h"

#include "text/hex.h"

#include <cstdint>

namespace {

const char* ObjectKind(FolderObject object)
{
    switch (object) {
    case FolderObject::RenewerLock: return "renewer";
    case FolderObject::InstallerLock: return "installer";
    case FolderObject::InstallerHolds: return "installer-holds";
    }
    return "unknown";
}

char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// FNV-1a, 64 bits, over each UTF-16 unit's two bytes, low byte first. The
// name must stay the same from release to release: a Renewer of one release
// hands over to the Installer of another.
uint64_t FoldedPathDigest(const std::u16string& path)
{
    size_t end = path.size();
    // "C:\Games\" and "C:\Games" are one folder; the root "C:\" keeps "C:".
    while (end > 1 && path[end - 1] == u'\\')
        --end;
    uint64_t digest = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < end; ++i) {
        const char16_t unit = UpperAscii(path[i]);
        digest = (digest ^ (unit & 0xFFu)) * 0x100000001b3ull;
        digest = (digest ^ (unit >> 8)) * 0x100000001b3ull;
    }
    return digest;
}

}  // namespace

std::string FolderObjectName(FolderObject object, const std::u16string& folderPath)
{
    // The digest's 16 digits, its highest first.
    const uint64_t digest = FoldedPathDigest(folderPath);
    unsigned char bytes[8];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<unsigned char>(digest >> (56 - 8 * i));
    return std::string("Local\\KestrovaRenewer.") + ObjectKind(object) + "." + HexLower(bytes, sizeof bytes);
}
