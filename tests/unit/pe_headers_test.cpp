#include "keys/pe_headers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Put32(std::vector<unsigned char>& file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Headers of a program: PE32 or PE32+, with 16 data directories and the
// certificate table's size as given.
std::vector<unsigned char> Headers(bool pe32Plus, uint32_t certificateSize, uint32_t directories = 16)
{
    std::vector<unsigned char> file(1024, 0);
    file[0] = 'M';
    file[1] = 'Z';
    const size_t pe = 0x80;
    Put32(file, 0x3C, pe);
    Put32(file, pe, 0x00004550);
    file[pe + 24] = 0x0B;
    file[pe + 25] = pe32Plus ? 0x02 : 0x01;
    const size_t count = pe + 24 + (pe32Plus ? 108 : 92);
    Put32(file, count, directories);
    Put32(file, count + 4 + 4 * 8, 0x5000);         // the table's file offset
    Put32(file, count + 4 + 4 * 8 + 4, certificateSize);
    return file;
}

CertificateTable Find(const std::vector<unsigned char>& file)
{
    return FindCertificateTable(file.data(), file.size());
}

}  // namespace

TEST(PeHeaders, TellsSignedProgramsFromUnsignedOnes)
{
    for (const bool pe32Plus : {false, true}) {
        EXPECT_EQ(Find(Headers(pe32Plus, 0)), CertificateTable::Absent) << pe32Plus;
        EXPECT_EQ(Find(Headers(pe32Plus, 0x1A00)), CertificateTable::Present) << pe32Plus;
        // Too few directories to have a certificate table at all.
        EXPECT_EQ(Find(Headers(pe32Plus, 0x1A00, 4)), CertificateTable::Absent) << pe32Plus;
    }
}

TEST(PeHeaders, AnythingElseIsNoProgram)
{
    std::vector<unsigned char> notMz = Headers(false, 0);
    notMz[1] = 'X';
    std::vector<unsigned char> peOutside = Headers(false, 0);
    Put32(peOutside, 0x3C, 0xFFFFFFF0);
    std::vector<unsigned char> otherMagic = Headers(false, 0);
    otherMagic[0x80 + 25] = 0x03;
    const std::vector<unsigned char> cases[] = {notMz, peOutside, otherMagic, {}, {'M', 'Z'}};
    for (const auto& file : cases)
        EXPECT_EQ(Find(file), CertificateTable::NotAProgram);
    // Headers cut anywhere before the table's size are never read past.
    const std::vector<unsigned char> whole = Headers(true, 0x1A00);
    for (size_t length = 0; length < 0x80 + 24 + 108 + 4 + 4 * 8 + 8; ++length)
        EXPECT_EQ(FindCertificateTable(whole.data(), length), CertificateTable::NotAProgram) << length;
}

TEST(PeHeaders, ChecksumAsTheLinkerWritesIt)
{
    // Headers(false, 0) holds the words 0x5A4D, 0x0080, 0x4550, 0x010B,
    // 0x0010 and 0x5000: 0xF138, plus the length 1024.
    std::vector<unsigned char> file = Headers(false, 0);
    size_t at = 0;
    ASSERT_TRUE(FindChecksumField(file.data(), file.size(), at));
    EXPECT_EQ(at, 0x80u + 24 + 64);
    EXPECT_EQ(PeChecksum(file.data(), file.size(), at), 0xF138u + 1024);
    // The field's own old value does not count.
    Put32(file, at, 0xDEADBEEF);
    EXPECT_EQ(PeChecksum(file.data(), file.size(), at), 0xF138u + 1024);
    // 0xFFFF more carries out and back in: one's complement leaves the sum.
    file[0x200] = 0xFF;
    file[0x201] = 0xFF;
    EXPECT_EQ(PeChecksum(file.data(), file.size(), at), 0xF138u + 1024);
    file[0x200] = 0x00;
    file[0x201] = 0x10;  // 0x1000: 0xF138 + 0x1000 = 0x10138, folded 0x0139
    EXPECT_EQ(PeChecksum(file.data(), file.size(), at), 0x0139u + 1024);
    // An odd last byte counts as a word of its own.
    file.push_back(0x01);
    EXPECT_EQ(PeChecksum(file.data(), file.size(), at), 0x013Au + 1025);
    // PE32+ keeps the field at the same place.
    const std::vector<unsigned char> plus = Headers(true, 0);
    ASSERT_TRUE(FindChecksumField(plus.data(), plus.size(), at));
    EXPECT_EQ(at, 0x80u + 24 + 64);
    const std::vector<unsigned char> notMz(16, 0);
    EXPECT_FALSE(FindChecksumField(notMz.data(), notMz.size(), at));
}
