#pragma once
// The product a signed release is for: one publisher's key may sign for
// several games, or a beta and a stable channel of one, and a record for one
// must never pass for another.
#include "diagnosis/failure.h"
#include "record/version_record.h"

#include <cstddef>
#include <string>

// A product id: 1 to kProductIdMost characters of A-Z a-z 0-9 . _ -, such
// as "kestrova" or "kestrova-beta". Compared byte for byte.
bool IsProductId(const char* text, size_t length);
bool IsProductId(const std::string& text);

// A verified record against the product a Renewer.exe is stamped with
// (`expected`, empty: none). Without a product every record passes, with or
// without one; with one, the record must name that very product.
Failure JudgeProduct(const std::string& expected, const ReleaseSignature& signature);
