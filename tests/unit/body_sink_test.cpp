/*
 * Tests MemorySink: begin refuses a total above its capacity or a nonzero offset, and write
 * appends bytes until the capacity is reached.
 */
#include "http/body_sink.h"

#include <gtest/gtest.h>

TEST(MemorySink, HoldsTheBodyUpToItsCapacity)
{
    MemorySink sink(8);
    // A named total of 9 is refused against capacity 8 before any byte is written.
    EXPECT_EQ(sink.begin(0, 9).reason, Reason::LengthOverCap);
    ASSERT_FALSE(sink.begin(0, 0).failed());
    ASSERT_FALSE(sink.write("abcde", 5).failed());
    ASSERT_FALSE(sink.write("fgh", 3).failed());
    EXPECT_EQ(sink.bytes(), "abcdefgh");
    // With 8 of 8 bytes held, one more byte fails, reports the capacity 8 and leaves the held
    // bytes as they were.
    const Failure over = sink.write("i", 1);
    EXPECT_EQ(over.reason, Reason::BodyOverCap);
    EXPECT_EQ(over.a, 8u);
    EXPECT_EQ(sink.bytes(), "abcdefgh");
}

TEST(MemorySink, RefusesABodyThatContinuesAnother)
{
    // A record is always fetched whole; a continuation would splice it to bytes it no longer holds.
    MemorySink sink(8);
    ASSERT_FALSE(sink.begin(0, 0).failed());
    ASSERT_FALSE(sink.write("abc", 3).failed());
    const Failure failure = sink.begin(3, 8);
    EXPECT_EQ(failure.reason, Reason::WholeBodyExpected);
    EXPECT_EQ(failure.a, 3u);
    // The refused continuation also empties the "abc" already held.
    EXPECT_EQ(sink.bytes(), "");
}
