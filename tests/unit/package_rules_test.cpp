#include "package/package_rules.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PackageRules, ShapeOfTheDownload)
{
    const unsigned char mz[] = {'M', 'Z'};
    const unsigned char html[] = {'<', 'h'};
    PackageCheck none = {};
    PackageCheck sized = {};
    sized.sizeNamed = true;
    sized.size = 300;
    PackageCheck malformed = {};
    malformed.malformed = true;
    const struct {
        const char* what;
        uint64_t size;
        const unsigned char* start;
        size_t startLength;
        const PackageCheck& check;
        Reason reason;
    } cases[] = {
        {"an executable", 300, mz, 2, none, Reason::None},
        {"the named size", 300, mz, 2, sized, Reason::None},
        {"another size", 299, mz, 2, sized, Reason::PackageSizeMismatch},
        {"empty", 0, mz, 0, none, Reason::PackageEmpty},
        {"one byte", 1, mz, 1, none, Reason::PackageNotExecutable},
        {"an error page", 300, html, 2, none, Reason::PackageNotExecutable},
        {"keys that vouch for nothing", 300, mz, 2, malformed, Reason::PackageKeyMalformed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgePackageShape(c.size, c.start, c.startLength, c.check).reason, c.reason) << c.what;
}

TEST(PackageRules, Digest)
{
    PackageCheck check = {};
    unsigned char digest[32];
    std::memset(digest, 0xab, sizeof digest);
    EXPECT_FALSE(JudgePackageDigest(digest, check).failed());  // none named
    check.sha256Named = true;
    std::memcpy(check.sha256, digest, 32);
    EXPECT_FALSE(JudgePackageDigest(digest, check).failed());
    check.sha256[31] ^= 1;
    EXPECT_EQ(JudgePackageDigest(digest, check).reason, Reason::PackageHashMismatch);
}
