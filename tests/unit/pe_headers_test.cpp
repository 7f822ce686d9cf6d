#include "pe_headers.h"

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
