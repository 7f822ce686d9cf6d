/*
 * Checks product ids one character at a time, and judges a verified record's product against the
 * expected one: a missing product is reported before a mismatched one.
 */
#include "record/release_product.h"

#include <cstring>

bool IsProductId(const char* text, size_t length)
{
    // The length is checked first, so an empty or over-long text fails without a scan.
    if (length == 0 || length > kProductIdMost)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

bool IsProductId(const std::string& text)
{
    return IsProductId(text.data(), text.size());
}

Failure JudgeProduct(const std::string& expected, const ReleaseSignature& signature)
{
    if (expected.empty())
        return kSuccess;
    if (!signature.productNamed)
        return Fail(Reason::RecordProductMissing);
    // A malformed product is refused as another product's, whatever its bytes hold.
    if (signature.productMalformed || expected != signature.product)
        return Fail(Reason::RecordForAnotherProduct);
    return kSuccess;
}
