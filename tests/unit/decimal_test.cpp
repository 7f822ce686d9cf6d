#include "text/decimal.h"

#include <gtest/gtest.h>

#include <string>

TEST(Decimal, StrictParse)
{
    const struct {
        std::string text;
        uint64_t limit;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", UINT64_MAX, true, 0},
        {"300000", UINT64_MAX, true, 300000},
        {"007", UINT64_MAX, true, 7},
        {"18446744073709551615", UINT64_MAX, true, 18446744073709551615ull},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"99999999999999999999999", UINT64_MAX, false, 0},
        {"65535", 65535, true, 65535},
        {"65536", 65535, false, 0},
        {"", UINT64_MAX, false, 0},
        {"12x", UINT64_MAX, false, 0},
        {" 12", UINT64_MAX, false, 0},
        {"+12", UINT64_MAX, false, 0},
        {"-1", UINT64_MAX, false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(ParseDecimal(c.text.data(), c.text.size(), c.limit, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;  // untouched on failure
    }
}

TEST(Decimal, ScanStopsAtTheFirstOtherByteAndSaturates)
{
    uint64_t value = 0;
    bool over = true;
    EXPECT_EQ(ScanDecimal("80 http", 7, 100, value, over), 2u);
    EXPECT_EQ(value, 80u);
    EXPECT_FALSE(over);
    // Every digit is read even past the limit, so the caller knows where the
    // number ended.
    EXPECT_EQ(ScanDecimal("99999999999999999999999x", 24, 2147483647, value, over), 23u);
    EXPECT_EQ(value, 2147483647u);
    EXPECT_TRUE(over);
    EXPECT_EQ(ScanDecimal("x1", 2, 100, value, over), 0u);
    EXPECT_EQ(value, 0u);
}

TEST(Decimal, CanonicalParseRefusesLeadingZeros)
{
    const struct {
        std::string text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"0", true, 0}, {"1", true, 1}, {"10", true, 10}, {"01", false, 0}, {"00", false, 0},
        {"007", false, 0}, {"", false, 0}, {"+1", false, 0}, {"1 ", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(ParseCanonicalDecimal(c.text.data(), c.text.size(), UINT64_MAX, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;
    }
}

TEST(Decimal, FieldOfFixedWidthWithinItsRange)
{
    const struct {
        std::string text;
        uint32_t lowest;
        uint32_t highest;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"07", 1, 12, true, 7},
        {"12", 1, 12, true, 12},
        {"00", 1, 12, false, 0},
        {"13", 1, 12, false, 0},
        {"2027", 0, 9999, true, 2027},
        {"0000", 0, 9999, true, 0},
        {" 7", 1, 12, false, 0},
        {"1-", 1, 12, false, 0},
        {"+1", 1, 12, false, 0},
        {"", 0, 9999, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t value = 12345;
        EXPECT_EQ(ParseDecimalField(c.text.data(), c.text.size(), c.lowest, c.highest, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 12345u) << c.text;  // untouched on failure
    }
}
