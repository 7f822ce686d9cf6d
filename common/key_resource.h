#pragma once
#include "diagnosis/failure.h"

#include <windows.h>

#include <string>

// The resource that holds Renewer's public keys: RT_RCDATA, this name,
// language neutral, its bytes the PEM text of the keys.
constexpr wchar_t kPublicKeyResourceName[] = L"RENEWER_PUBLIC_KEY";
constexpr WORD kPublicKeyResourceLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
// Beside the keys, the product the program takes signed releases for:
// RT_RCDATA, this name, language neutral, its bytes the product id alone.
constexpr wchar_t kProductResourceName[] = L"RENEWER_PRODUCT";

// True when `module` (nullptr: the running program) has the key resource;
// `text` then holds its bytes. A resource that is there but cannot be read
// gives true with an empty text, which no key parser accepts: a program that
// was given keys must never run as one without.
bool ReadKeyResource(HMODULE module, std::string& text);

// The product `module` is stamped with, empty when none. A product resource
// that is there but holds no product id fails (ProductUnusable): a program
// stamped for one game must never take another's records.
Failure ReadStampedProduct(HMODULE module, std::string& product);
