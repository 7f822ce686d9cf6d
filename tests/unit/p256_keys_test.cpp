#include "keys/p256_keys.h"

#include "keys/pem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keys made by OpenSSL 3 (`openssl genpkey -algorithm EC -pkeyopt
// ec_paramgen_curve:P-256`, `openssl pkey -pubout`); test keys, used nowhere else.

namespace {

const std::string kPrivatePem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgCuoIu9+wCiz2qslA\n"
    "2xSNKtT5XjVGzV7rIsIRldbYAtShRANCAAQPsQbLjgLRaMt+RBrEpDaXd4p7ORf+\n"
    "ey0s2CYpRy1iCkSwiTbfzJsN5AMTN4PFVeoec0H3CvOoN6gbDZH9QI6k\n"
    "-----END PRIVATE KEY-----\n";

const std::string kPublicPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAED7EGy44C0WjLfkQaxKQ2l3eKezkX\n"
    "/nstLNgmKUctYgpEsIk238ybDeQDEzeDxVXqHnNB9wrzqDeoGw2R/UCOpA==\n"
    "-----END PUBLIC KEY-----\n";

// The same private key without its public point (`openssl ec -no_public`,
// then `openssl pkey`).
const std::string kPrivatePemWithoutPoint =
    "-----BEGIN PRIVATE KEY-----\n"
    "MEECAQAwEwYHKoZIzj0CAQYIKoZIzj0DAQcEJzAlAgEBBCAK6gi737AKLPaqyUDb\n"
    "FI0q1PleNUbNXusiwhGV1tgC1A==\n"
    "-----END PRIVATE KEY-----\n";

// Public keys of other curves: P-384, secp256k1 and P-256 compressed.
const std::string kP384Pem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAEUjp3T29mdW6qDZjbFHU8BPnnFY7jamYf\n"
    "UO+QZYWlxgn1x42qiM+UCrfZSOXOh0b6Ag0khtNP1UeZZgWG5ieRJJieoSUbu/ei\n"
    "TnCh+GW87uMh00JfsosewKYF6CsFV+0o\n"
    "-----END PUBLIC KEY-----\n";
const std::string kSecp256k1Pem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFYwEAYHKoZIzj0CAQYFK4EEAAoDQgAEpBvR35ipL8Wnuc4Go7MwP2NgdRn4evZw\n"
    "s2SLG5xr+U5NCkcRySfuTiz3v4Vej/xBR9m8dHTC3ljXOyfo/W8oXg==\n"
    "-----END PUBLIC KEY-----\n";
const std::string kCompressedPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgACD7EGy44C0WjLfkQaxKQ2l3eKezkX\n"
    "/nstLNgmKUctYgo=\n"
    "-----END PUBLIC KEY-----\n";

const unsigned char kScalarStart[] = {0x0A, 0xEA, 0x08, 0xBB};
const unsigned char kPointStart[] = {0x0F, 0xB1, 0x06, 0xCB};
const unsigned char kPointEnd[] = {0x8E, 0xA4};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

Failure ParseKeys(const std::string& text, std::vector<P256PublicKey>& keys)
{
    return ParsePublicKeyPem(text.data(), text.size(), keys);
}

std::vector<unsigned char> OnlyBlockDer(const std::string& pem)
{
    std::vector<PemBlock> blocks;
    size_t failed = 0;
    EXPECT_TRUE(ReadPemBlocks(pem.data(), pem.size(), blocks, failed));
    EXPECT_EQ(blocks.size(), 1u);
    return blocks.empty() ? std::vector<unsigned char>() : blocks[0].der;
}

}  // namespace

TEST(PublicKeyPem, ReadsOpenSslKeysAndWritesThemBackTheSame)
{
    std::vector<P256PublicKey> keys;
    ASSERT_FALSE(ParseKeys(kPublicPem, keys).failed());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(0, memcmp(keys[0].point, kPointStart, sizeof kPointStart));
    EXPECT_EQ(0, memcmp(keys[0].point + 62, kPointEnd, sizeof kPointEnd));
    EXPECT_EQ(WritePublicKeyPem(keys[0]), kPublicPem);
    EXPECT_EQ(EncodeP256PublicKeyDer(keys[0]).size(), kP256PublicKeyDerSize);

    // Several blocks (rotation), a byte-order mark, CR LF line ends, blanks
    // at line ends and blank lines between blocks, no line end at the very end.
    const std::string other = WritePublicKeyPem(P256PublicKey{{1, 2, 3}});
    const std::string crlf = Replace(Replace(kPublicPem, "\n", "\r\n"), "\n", " \t\n");
    const std::string several = "\xEF\xBB\xBF\n" + crlf + "\r\n\n" + other.substr(0, other.size() - 1);
    ASSERT_FALSE(ParseKeys(several, keys).failed());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(0, memcmp(keys[0].point, kPointStart, sizeof kPointStart));
    EXPECT_EQ(keys[1].point[2], 3);
}

TEST(PublicKeyPem, AnyBlockThatIsNotAP256KeyMakesItAllUnusable)
{
    const std::string body64 = "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAED7EGy44C0WjLfkQaxKQ2l3eKezkX\n";
    const struct {
        const char* what;
        std::string text;
        uint64_t block;  // the block the failure names; 0: there is none
    } cases[] = {
        {"empty", "", 0},
        {"blank lines only", "\n\r\n  \n", 0},
        {"garbage", "not a key at all\n", 1},
        {"a private key", kPrivatePem, 1},
        {"P-384", kP384Pem, 1},
        {"secp256k1", kSecp256k1Pem, 1},
        {"compressed point", kCompressedPem, 1},
        {"second block P-384", kPublicPem + kP384Pem, 2},
        {"text after the keys", kPublicPem + "garbage\n", 2},
        {"a note before the key", "my key:\n" + kPublicPem, 1},
        {"a byte-order mark after a line", "\n\xEF\xBB\xBF" + kPublicPem, 1},
        {"no END", kPublicPem.substr(0, kPublicPem.find("-----END")), 1},
        {"END of another label", Replace(kPublicPem, "END PUBLIC KEY", "END PRIVATE KEY"), 1},
        {"blank line inside", Replace(kPublicPem, body64, body64 + "\n"), 1},
        {"header line inside", Replace(kPublicPem, body64, "Proc-Type: 4,ENCRYPTED\n" + body64), 1},
        {"one character changed", Replace(kPublicPem, "MFkw", "MFkx"), 1},
        {"a character dropped", Replace(kPublicPem, "MFkw", "MFk"), 1},
        {"a NUL in the body", Replace(kPublicPem, "MFkw", std::string("MF\0w", 4)), 1},
        {"lower-case label", Replace(Replace(kPublicPem, "BEGIN PUBLIC", "BEGIN public"), "END PUBLIC", "END public"),
         1},
        {"dashes missing", Replace(kPublicPem, "-----BEGIN PUBLIC KEY-----", "-----BEGIN PUBLIC KEY----"), 1},
    };
    for (const auto& c : cases) {
        std::vector<P256PublicKey> keys(1);
        const Failure failure = ParseKeys(c.text, keys);
        EXPECT_EQ(failure.reason, Reason::PublicKeyUnusable) << c.what;
        EXPECT_EQ(failure.a, c.block) << c.what;
        EXPECT_EQ(keys.size(), 1u) << c.what;  // untouched
    }
    // Any byte of the fixed part changed (another curve's OID, another key
    // type, another length) is not a P-256 key.
    const std::vector<unsigned char> der = OnlyBlockDer(kPublicPem);
    for (size_t i = 0; i < kP256PublicKeyDerSize - 64; ++i) {
        std::vector<unsigned char> changed = der;
        changed[i] ^= 0x01;
        P256PublicKey key;
        EXPECT_FALSE(ParseP256PublicKeyDer(changed.data(), changed.size(), key)) << i;
    }
}

TEST(PrivateKeyPem, ReadsOpenSslKeysAndWritesTheirLayout)
{
    const std::vector<unsigned char> der = OnlyBlockDer(kPrivatePem);
    P256PrivateKey key;
    ASSERT_EQ(ParseP256PrivateKeyDer(der.data(), der.size(), key), PrivateKeyParse::Ok);
    EXPECT_EQ(0, memcmp(key.scalar, kScalarStart, sizeof kScalarStart));
    EXPECT_EQ(0, memcmp(key.publicKey.point, kPointStart, sizeof kPointStart));
    // Byte for byte what openssl genpkey wrote, and the public half is the
    // one openssl pkey -pubout wrote.
    const std::vector<unsigned char> written = EncodeP256PrivateKeyDer(key);
    EXPECT_EQ(WritePem("PRIVATE KEY", written.data(), written.size()), kPrivatePem);
    EXPECT_EQ(WritePublicKeyPem(key.publicKey), kPublicPem);
}

TEST(PrivateKeyPem, TellsAKeyWithoutItsPointFromOtherKeys)
{
    const std::vector<unsigned char> bare = OnlyBlockDer(kPrivatePemWithoutPoint);
    P256PrivateKey key;
    EXPECT_EQ(ParseP256PrivateKeyDer(bare.data(), bare.size(), key), PrivateKeyParse::NoPublicKey);

    const std::vector<unsigned char> good = OnlyBlockDer(kPrivatePem);
    const std::vector<unsigned char> publicDer = OnlyBlockDer(kPublicPem);
    EXPECT_EQ(ParseP256PrivateKeyDer(publicDer.data(), publicDer.size(), key), PrivateKeyParse::NotP256);
    // Every cut is refused, never read past.
    for (size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(ParseP256PrivateKeyDer(good.data(), length, key), PrivateKeyParse::NotP256) << length;
    std::vector<unsigned char> otherCurve = good;
    otherCurve[25] ^= 0x01;  // a byte of the curve's OID
    EXPECT_EQ(ParseP256PrivateKeyDer(otherCurve.data(), otherCurve.size(), key), PrivateKeyParse::NotP256);
}
