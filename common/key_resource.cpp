#include "key_resource.h"

bool ReadKeyResource(HMODULE module, std::string& text)
{
    text.clear();
    // Any language counts: a resource in another language is still keys the
    // publisher meant, and must not leave the program unsigned.
    const HRSRC resource = FindResourceW(module, kPublicKeyResourceName, RT_RCDATA);
    if (resource == nullptr)
        return false;
    const HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr)
        text.assign(static_cast<const char*>(bytes), size);
    return true;
}
