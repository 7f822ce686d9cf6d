#include "key_resource.h"

#include "record/release_product.h"
#include "record/version_record.h"

namespace {

// Any language counts: a resource in another language is still what the
// publisher meant, and must not leave the program without it.
bool ReadRcData(HMODULE module, const wchar_t* name, std::string& text)
{
    text.clear();
    const HRSRC resource = FindResourceW(module, name, RT_RCDATA);
    if (resource == nullptr)
        return false;
    const HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr)
        text.assign(static_cast<const char*>(bytes), size);
    return true;
}

}  // namespace

bool ReadKeyResource(HMODULE module, std::string& text)
{
    return ReadRcData(module, kPublicKeyResourceName, text);
}

Failure ReadStampedProduct(HMODULE module, std::string& product)
{
    std::string text;
    product.clear();
    if (!ReadRcData(module, kProductResourceName, text))
        return kSuccess;
    if (!IsProductId(text))
        return Fail(Reason::ProductUnusable, kProductIdMost);
    product = text;
    return kSuccess;
}
