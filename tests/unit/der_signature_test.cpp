#include "keys/der_signature.h"

#include "keys/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Repeat(unsigned char byte, size_t count)
{
    return Bytes(count, byte);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Integer(const Bytes& value)
{
    return Concat({{0x02, static_cast<unsigned char>(value.size())}, value});
}

Bytes Sequence(const Bytes& content)
{
    return Concat({{0x30, static_cast<unsigned char>(content.size())}, content});
}

bool Decode(const Bytes& der, unsigned char rs[kSignatureSize])
{
    return DecodeDerSignature(der.data(), der.size(), rs);
}

// A typical signature: r needs the sign byte, s does not.
const Bytes kR = Concat({{0x80}, Repeat(0x11, 31)});
const Bytes kS = Concat({{0x7F}, Repeat(0x22, 31)});
const Bytes kGood = Sequence(Concat({Integer(Concat({{0x00}, kR})), Integer(kS)}));

}  // namespace

TEST(DerSignature, DecodesToRThenSRightAligned)
{
    unsigned char rs[kSignatureSize];
    ASSERT_TRUE(Decode(kGood, rs));
    EXPECT_EQ(Bytes(rs, rs + 32), kR);
    EXPECT_EQ(Bytes(rs + 32, rs + 64), kS);

    // Short integers are right-aligned in their 32 bytes: r = 1, s of 31 bytes.
    ASSERT_TRUE(Decode(Sequence(Concat({Integer({0x01}), Integer(Repeat(0x33, 31))})), rs));
    EXPECT_EQ(Bytes(rs, rs + 32), Concat({Repeat(0, 31), {0x01}}));
    EXPECT_EQ(Bytes(rs + 32, rs + 64), Concat({{0x00}, Repeat(0x33, 31)}));
}

TEST(DerSignature, RefusesWhatIsNotStrictDer)
{
    const Bytes goodS = Integer(kS);
    const struct {
        const char* what;
        Bytes der;
    } cases[] = {
        {"empty", {}},
        {"integer over 32 bytes", Sequence(Concat({Integer(Concat({{0x01}, kS})), goodS}))},
        {"over 32 bytes with the sign byte", Sequence(Concat({Integer(Concat({{0x00, 0x80}, kR})), goodS}))},
        {"leading zero not needed", Sequence(Concat({Integer(Concat({{0x00}, kS})), goodS}))},
        {"two leading zeros", Sequence(Concat({Integer({0x00, 0x00, 0x80}), goodS}))},
        {"negative", Sequence(Concat({Integer(kR), goodS}))},
        {"zero", Sequence(Concat({Integer({0x00}), goodS}))},
        {"empty integer", Sequence(Concat({Integer({}), goodS}))},
        {"one integer", Sequence(goodS)},
        {"three integers", Sequence(Concat({goodS, goodS, goodS}))},
        {"bytes after the sequence", Concat({kGood, {0x00}})},
        {"bytes inside the sequence after s", Sequence(Concat({goodS, goodS, {0x05, 0x00}}))},
        {"sequence length one short", Concat({{0x30, static_cast<unsigned char>(kGood.size() - 3)},
                                              Bytes(kGood.begin() + 2, kGood.end())})},
        {"long-form sequence length", Concat({{0x30, 0x81, static_cast<unsigned char>(kGood.size() - 2)},
                                              Bytes(kGood.begin() + 2, kGood.end())})},
        {"long-form integer length", Sequence(Concat({{0x02, 0x81, 0x20}, kS, goodS}))},
        {"integer length past the sequence", Sequence(Concat({goodS, {0x02, 0x21}, kS}))},
        {"SET instead of SEQUENCE", Concat({{0x31}, Bytes(kGood.begin() + 1, kGood.end())})},
        {"BIT STRING instead of INTEGER", Sequence(Concat({{0x03, 0x20}, kS, goodS}))},
    };
    for (const auto& c : cases) {
        unsigned char rs[kSignatureSize];
        EXPECT_FALSE(Decode(c.der, rs)) << c.what;
    }
    // Cut off anywhere, it is refused.
    for (size_t length = 0; length < kGood.size(); ++length) {
        unsigned char rs[kSignatureSize];
        EXPECT_FALSE(Decode(Bytes(kGood.begin(), kGood.begin() + length), rs)) << length;
    }
}

TEST(DerSignature, EncodesMinimallyAndDecodesBack)
{
    const Bytes signatures[] = {
        Concat({kR, kS}),
        Concat({Repeat(0x00, 31), {0x01}, Repeat(0xFF, 32)}),
        Concat({Repeat(0x00, 2), {0x80}, Repeat(0x01, 29), Repeat(0x00, 31), {0x7F}}),
    };
    for (const Bytes& rs : signatures) {
        unsigned char der[kMaxDerSignatureSize];
        const size_t length = EncodeDerSignature(rs.data(), der);
        unsigned char back[kSignatureSize];
        ASSERT_TRUE(DecodeDerSignature(der, length, back));
        EXPECT_EQ(Bytes(back, back + kSignatureSize), rs);
    }
    unsigned char der[kMaxDerSignatureSize];
    EXPECT_EQ(Bytes(der, der + EncodeDerSignature(Concat({kR, kS}).data(), der)), kGood);
    // The largest: both need the sign byte.
    EXPECT_EQ(EncodeDerSignature(Repeat(0xFF, 64).data(), der), kMaxDerSignatureSize);
}

TEST(DerSignature, TheRecordValueIsStrictBase64OfStrictDer)
{
    const std::string text = EncodeBase64(kGood.data(), kGood.size());
    unsigned char rs[kSignatureSize];
    ASSERT_TRUE(DecodeSignatureText(text.data(), text.size(), rs));
    EXPECT_EQ(Bytes(rs, rs + 32), kR);

    const Bytes trailing = Concat({kGood, {0x00}});
    const std::string refused[] = {
        text.substr(0, text.size() - 1),                       // padding cut
        text + "====",                                         // more after it
        EncodeBase64(trailing.data(), trailing.size()),        // DER with a byte after it
        EncodeBase64(kS.data(), kS.size()),                    // not DER at all
        "",
        std::string(4000, 'A'),                                // far too long
    };
    for (const std::string& value : refused)
        EXPECT_FALSE(DecodeSignatureText(value.data(), value.size(), rs)) << value;
}
