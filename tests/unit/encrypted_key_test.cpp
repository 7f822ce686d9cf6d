#include "keys/encrypted_key.h"

#include "keys/p256_keys.h"
#include "keys/pem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Encrypted keys made by OpenSSL 3 with the password "correct horse": test
// keys, used nowhere else.

namespace {

// `openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes256`:
// PBKDF2 with HMAC-SHA-256 (named, with its NULL), 2048 iterations.
const std::string kGenpkeyPem =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
    "MIHsMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAjilTjeE8QV/AICCAAw\n"
    "DAYIKoZIhvcNAgkFADAdBglghkgBZQMEASoEENJV7kbL0MUBJgRWQNo1CXgEgZDF\n"
    "5n0NupnjOR+K6ikiwZK0ZkXsZvqVHp1lc5ynSzhKyvbHHfyxm+isnPoU1XWX0JPq\n"
    "KgdM6mYc46luo/HqWK9pIr8z/ua2melcAZIoQVU1UIXy2ZdyanV+X3ndgrlmm2KQ\n"
    "pGOflYD8Ln6UV07Bg1k05WKMmXcYO596hPh8xOv3I0f3GJ/cOnFNBEGU3b140lw=\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";

// The same key through `openssl pkcs8 -topk8 -v2 aes-256-cbc -v2prf
// hmacWithSHA1 -iter 100000`: the function left out (SHA-1 is the default),
// a three-byte iteration count.
const std::string kSha1Pem =
    "-----BEGIN ENCRYPTED PRIVATE KEY-----\n"
    "MIHfMEoGCSqGSIb3DQEFDTA9MBwGCSqGSIb3DQEFDDAPBAgX1rLqQzfEfAIDAYag\n"
    "MB0GCWCGSAFlAwQBKgQQHb8xEba9OL7vfHqmuudZYQSBkG0p0FV+ib89IIdDmnes\n"
    "915JS8TUeRnopK2AO/cZ82ofypKy4dL9IogOtlJi3U4dQgxSotCEMHScCjAIUBbk\n"
    "g1SLFTwFtNmsv6s81otkIaYKHy9HkiDUA90Cx6oagWNf/s5z9PIra6J9+QE9k11U\n"
    "c4gkmoIkRUH4L1rg96hNO3WGo7YSWVJX+M6m/fUCTwMn+Q==\n"
    "-----END ENCRYPTED PRIVATE KEY-----\n";

std::vector<unsigned char> Der(const std::string& pem)
{
    std::vector<PemBlock> blocks;
    size_t failed = 0;
    EXPECT_TRUE(ReadPemBlocks(pem.data(), pem.size(), blocks, failed));
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].label, "ENCRYPTED PRIVATE KEY");
    return blocks[0].der;
}

EncryptedKeyParse Parse(const std::vector<unsigned char>& der, EncryptedKey& key)
{
    return ParseEncryptedPrivateKeyDer(der.data(), der.size(), key);
}

// The DER with the byte at `at` set to `value`.
std::vector<unsigned char> With(std::vector<unsigned char> der, size_t at, unsigned char value)
{
    der[at] = value;
    return der;
}

}  // namespace

TEST(EncryptedKey, ReadsWhatOpenSslWrites)
{
    EncryptedKey key;
    ASSERT_EQ(Parse(Der(kGenpkeyPem), key), EncryptedKeyParse::Ok);
    EXPECT_EQ(key.prf, KeyPrf::Sha256);
    EXPECT_EQ(key.iterations, 2048u);
    EXPECT_EQ(key.salt, (std::vector<unsigned char>{0xE2, 0x95, 0x38, 0xDE, 0x13, 0xC4, 0x15, 0xFC}));
    EXPECT_EQ(key.iv[0], 0xD2);
    EXPECT_EQ(key.iv[15], 0x78);
    EXPECT_EQ(key.ciphertext.size(), 144u);  // the 138-byte PrivateKeyInfo, padded
    EXPECT_EQ(key.ciphertext[0], 0xC5);

    ASSERT_EQ(Parse(Der(kSha1Pem), key), EncryptedKeyParse::Ok);
    EXPECT_EQ(key.prf, KeyPrf::Sha1);
    EXPECT_EQ(key.iterations, 100000u);
    EXPECT_EQ(key.salt.size(), 8u);
    EXPECT_EQ(key.ciphertext.size(), 144u);
}

TEST(EncryptedKey, OtherSchemesAreUnsupportedAndBrokenBytesMalformed)
{
    const std::vector<unsigned char> der = Der(kGenpkeyPem);
    // Offsets in kGenpkeyPem's DER: PBES2's OID ends at 15, PBKDF2's at 30,
    // the salt's length is at 34, the iteration count at 45-46, the
    // function's OID ends at 58, AES-256-CBC's at 73, the IV's length is at 75.
    ASSERT_EQ(der[15], 0x0D);
    ASSERT_EQ(der[30], 0x0C);
    ASSERT_EQ(der[58], 0x09);
    ASSERT_EQ(der[73], 0x2A);
    const struct {
        const char* what;
        std::vector<unsigned char> der;
        EncryptedKeyParse result;
    } cases[] = {
        {"PKCS#5 v1.5 (pbeWithMD5AndDES)", With(der, 15, 0x03), EncryptedKeyParse::Unsupported},
        {"another key derivation", With(der, 30, 0x0B), EncryptedKeyParse::Unsupported},
        {"HMAC-SHA-224", With(der, 58, 0x08), EncryptedKeyParse::Unsupported},
        {"HMAC-SHA-512", With(der, 58, 0x0B), EncryptedKeyParse::Ok},
        {"AES-128-CBC", With(der, 73, 0x02), EncryptedKeyParse::Unsupported},
        {"AES-256-GCM", With(der, 73, 0x2E), EncryptedKeyParse::Unsupported},
        {"no iterations", With(With(der, 45, 0x00), 46, 0x00), EncryptedKeyParse::Malformed},
        {"negative iterations", With(der, 45, 0x80), EncryptedKeyParse::Malformed},
        {"salt longer than its place", With(der, 34, 0x30), EncryptedKeyParse::Malformed},
        {"IV of 17 bytes", With(der, 75, 0x11), EncryptedKeyParse::Malformed},
        {"cut short", std::vector<unsigned char>(der.begin(), der.end() - 1), EncryptedKeyParse::Malformed},
        {"an unencrypted key", {0x30, 0x03, 0x02, 0x01, 0x00}, EncryptedKeyParse::Malformed},
        {"nothing", {}, EncryptedKeyParse::Malformed},
    };
    for (const auto& c : cases) {
        EncryptedKey key;
        EXPECT_EQ(Parse(c.der, key), c.result) << c.what;
    }
    // Bytes after the whole are no key either.
    std::vector<unsigned char> longer = der;
    longer.push_back(0);
    EncryptedKey key;
    EXPECT_EQ(Parse(longer, key), EncryptedKeyParse::Malformed);
}

TEST(EncryptedKey, IterationsBeyondTheBoundAreUnsupported)
{
    // kSha1Pem's DER with a four-byte iteration count: one byte more at 45,
    // and one more in the length of each element around it (at 2, 4, 17, 19,
    // 32 and 44).
    const auto withCount = [](const std::vector<unsigned char>& count) {
        std::vector<unsigned char> der = Der(kSha1Pem);
        EXPECT_EQ(der[44], 3);
        der.erase(der.begin() + 45, der.begin() + 48);
        der.insert(der.begin() + 45, count.begin(), count.end());
        for (const size_t length : {2, 4, 17, 19, 32, 44})
            der[length] = static_cast<unsigned char>(der[length] + count.size() - 3);
        return der;
    };
    EncryptedKey key;
    ASSERT_EQ(Parse(withCount({0x05, 0xF5, 0xE1, 0x00}), key), EncryptedKeyParse::Ok);
    EXPECT_EQ(key.iterations, kMostKeyIterations);
    EXPECT_EQ(Parse(withCount({0x05, 0xF5, 0xE1, 0x01}), key), EncryptedKeyParse::Unsupported);
    // A needless leading zero is no DER.
    EXPECT_EQ(Parse(withCount({0x00, 0x01, 0x86, 0xA0}), key), EncryptedKeyParse::Malformed);
}

TEST(EncryptedKey, PaddingTellsTheRightPasswordFromAWrongOne)
{
    P256PrivateKey p256 = {};
    p256.scalar[31] = 7;
    const std::vector<unsigned char> plain = EncodeP256PrivateKeyDer(p256);  // 138 bytes
    ASSERT_EQ(plain.size() % kAesBlockSize, 10u);
    const auto padded = [&plain](std::vector<unsigned char> tail) {
        std::vector<unsigned char> text = plain;
        text.insert(text.end(), tail.begin(), tail.end());
        return text;
    };
    const std::vector<unsigned char> six(6, 6);
    const struct {
        const char* what;
        std::vector<unsigned char> text;
        bool right;
    } cases[] = {
        {"six bytes of 6", padded(six), true},
        {"the last 6 says five bytes", padded({6, 6, 6, 6, 6, 5}), false},
        {"padding of 0", padded({6, 6, 6, 6, 6, 0}), false},
        {"padding past a block", padded({17, 17, 17, 17, 17, 17}), false},
        {"one byte short of a block", std::vector<unsigned char>(plain.begin(), plain.end()), false},
        // A wrong password can end in a valid padding by chance: the DER
        // must then span the rest exactly.
        {"valid padding over garbage", std::vector<unsigned char>(32, 0x01), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> text = c.text;
        EXPECT_EQ(RemoveKeyPadding(text), c.right) << c.what;
        if (c.right) {
            EXPECT_EQ(text, plain) << c.what;
        }
    }
}
