/*
 * Fixes the exact results of the integer vector and rectangle code where they are easiest to
 * break: sums that wrap in 32 bits, closed rectangle edges and the byte layout in a stream. The
 * stream tests compare the written bytes with a literal layout, then rewind and read them back, so
 * a matching mistake in reader and writer still shows. A rectangle is stored as two vectors in a
 * row, so a change to the vector's form breaks the rectangle's form too.
 */
#include "tocklet/geom/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

constexpr int32_t MAX32 = std::numeric_limits<int32_t>::max();
constexpr int32_t MIN32 = std::numeric_limits<int32_t>::min();

TEST(VectorTest, MagnitudeWrapsTheSquaresIn32BitsButIsNeverNaN) {
    struct Case {
        Vector v;
        float expected;
    };
    // 46341 squared is 2147488281, just above MAX32. As a signed number it would be negative and
    // its root NaN, so the sum has to be taken as unsigned before the root.
    const Case cases[] = {
        {Vector::Create(3, 4, 0), 5.0f},
        {Vector::Create(-3, 0, -4), 5.0f},
        {Vector::Create(0, 0, 0), 0.0f},
        {Vector::Create(2, 3, 6), 7.0f},
        // Sums from 2^31 to 2^32 - 1 are still exact.
        {Vector::Create(46341, 0, 0), 46341.0f},
        {Vector::Create(65535, 0, 0), 65535.0f},
        // 65536^2 is 2^32, which wraps to 0; 65537^2 wraps to 2 * 65536 + 1.
        {Vector::Create(65536, 0, 0), 0.0f},
        {Vector::Create(65537, 0, 0), static_cast<float>(std::sqrt(131073.0))},
        // MIN32^2 wraps to 0; MAX32^2 wraps to 1.
        {Vector::Create(MIN32, 0, 0), 0.0f},
        {Vector::Create(MAX32, MAX32, MAX32), static_cast<float>(std::sqrt(3.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.v.ToString()));
        const float m = c.v.Magnitude();
        EXPECT_FALSE(std::isnan(m));
        // Exact equality is fair here: the whole-number results are all below 2^24, so a float
        // holds them without rounding.
        EXPECT_EQ(m, c.expected);
    }
}

TEST(VectorTest, ToStringIsPlainDecimalWithCommas) {
    EXPECT_EQ(Vector::Create(-1, 2, 0).ToString(), u"-1,2,0");
    EXPECT_EQ(Vector{}.ToString(), u"0,0,0");
    // MIN32 has no positive counterpart in 32 bits, so a conversion that negates first and then
    // prints digits would overflow here.
    EXPECT_EQ(Vector::Create(MIN32, MAX32, 7).ToString(), u"-2147483648,2147483647,7");
}

TEST(VectorTest, SortAnswersOneForGreaterOrEqualMagnitude) {
    const Vector small = Vector::Create(1, 1, 0);
    const Vector big = Vector::Create(0, 5, 0);
    EXPECT_EQ(Vector::Sort(big, small), 1);
    EXPECT_EQ(Vector::Sort(small, big), -1);
    // Equal magnitudes: never 0, and 1 in either order.
    const Vector a = Vector::Create(3, 4, 0);
    // Both vectors have a squared length of 25. One call cannot tell "equal" from "greater"; only
    // an answer of 1 in both orders shows a tie.
    const Vector b = Vector::Create(0, -5, 0);
    EXPECT_EQ(Vector::Sort(a, b), 1);
    EXPECT_EQ(Vector::Sort(b, a), 1);
    EXPECT_EQ(Vector::Sort(a, a), 1);
}

TEST(VectorTest, StreamFormKeepsComponentsUpToTheLastNonZero) {
    struct Case {
        Vector v;
        std::vector<uint8_t> bytes;
    };
    // The first byte is a count n, followed by n little-endian 32-bit components. For (0, -2, 0)
    // the last non-zero is y, so n is 2: x is still written as four zero bytes, -2 becomes FE FF
    // FF FF, and z is left out and reads back as 0.
    const Case cases[] = {
        {Vector::Create(0, 0, 0), {0}},
        {Vector::Create(5, 0, 0), {1, 5, 0, 0, 0}},
        {Vector::Create(0, -2, 0), {2, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
        {Vector::Create(0, 0, 7), {3, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {Vector::Create(0x01020304, MIN32, 0), {2, 4, 3, 2, 1, 0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextToUtf8(c.v.ToString()));
        MemoryStream s;
        c.v.write(s);
        EXPECT_EQ(s.data(), c.bytes);
        s.Seek(0);
        EXPECT_EQ(Vector::read(s), c.v);
        // The reader must stop exactly at the end of its own bytes, because another value may
        // follow directly, as the size follows the position in a rectangle.
        EXPECT_EQ(s.position(), c.bytes.size());
    }
}

TEST(VectorTest, CountAboveThreeReadsThreeAndLeavesTheRest) {
    // The count of 200 is cut to three components: 1 + 3 * 4 = 13 bytes are consumed, and the
    // final 9 stays unread.
    MemoryStream s({200, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 9});
    EXPECT_EQ(Vector::read(s), Vector::Create(1, 2, 3));
    EXPECT_EQ(s.position(), 13u);
}

TEST(VectorTest, ShortStreamOrRefusedWriteThrowTheStreamErrors) {
    // Cut short in the count byte, in x, and in z.
    const std::vector<std::vector<uint8_t>> short_inputs = {
        {}, {1, 5, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 7}};
    for (const auto& bytes : short_inputs) {
        SCOPED_TRACE(bytes.size());
        MemoryStream s(bytes);
        EXPECT_THROW(Vector::read(s), StreamReadError);
    }
    // The form of (5, 0, 0) takes 1 + 4 = 5 bytes, one more than the 4 this stream accepts.
    MemoryStream full({}, 4);
    try {
        Vector::Create(5, 0, 0).write(full);
        FAIL() << "no exception";
    } catch (const StreamWriteError& e) {
        EXPECT_STREQ(e.what(), "Error writing to stream");
    }
}

TEST(RectTest, ContainsUsesClosedEdges) {
    const rect r = rect::Create(0, 0, 10, 10);
    struct Case {
        int32_t x, y;
        int inside;
    };
    // Both edges belong to the rectangle, so a width of 10 covers the 11 positions from 0 to 10.
    const Case cases[] = {
        {10, 10, 1}, {0, 0, 1},  {5, 5, 1},  {0, 10, 1},  {11, 5, 0},
        {-1, 0, 0},  {5, 11, 0}, {5, -1, 0}, {10, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(r.Contains(c.x, c.y), c.inside);
        // The z of 99 must not affect the answer.
        EXPECT_EQ(r.ContainsPoint(Vector::Create(c.x, c.y, 99)), c.inside);
    }
}

TEST(RectTest, ZeroSizeContainsOnlyItsCorner) {
    const rect r = rect::Create(3, -4, 0, 0);
    EXPECT_EQ(r.Contains(3, -4), 1);
    EXPECT_EQ(r.Contains(4, -4), 0);
    EXPECT_EQ(r.Contains(3, -3), 0);
    EXPECT_EQ(r.Contains(2, -4), 0);
}

TEST(RectTest, OverlapsCountsTouchingEdgesAndCorners) {
    const rect a = rect::Create(0, 0, 10, 10);
    struct Case {
        rect other;
        int overlaps;
        const char* what;
    };
    // The near misses are one unit from contact: x = -5 with width 5 ends at 0 and touches, while
    // x = -6 ends at -1 and does not.
    const Case cases[] = {
        {rect::Create(10, 10, 5, 5), 1, "corner contact"},
        {rect::Create(11, 0, 5, 5), 0, "right of"},
        {rect::Create(-5, 0, 5, 5), 1, "touching the left edge"},
        {rect::Create(-6, 0, 5, 5), 0, "left of"},
        {rect::Create(0, 11, 5, 5), 0, "below"},
        {rect::Create(0, -6, 5, 5), 0, "above"},
        {rect::Create(2, 2, 3, 3), 1, "inside"},
        {rect::Create(-5, -5, 20, 20), 1, "around"},
        {rect::Create(5, 5, 0, 0), 1, "a point inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.Overlaps(c.other), c.overlaps);
        // Asking the other way round must agree, which also swaps the "inside" and "around" cases.
        EXPECT_EQ(c.other.Overlaps(a), c.overlaps);
    }
}

TEST(RectTest, EdgeSumsWrapIn32Bits) {
    // MAX32 + 1 wraps to MIN32, so the far edge lies before the near one and nothing fits.
    const rect wrapped = rect::Create(MAX32, 0, 1, 10);
    EXPECT_EQ(wrapped.Contains(MAX32, 5), 0);
    EXPECT_EQ(wrapped.Overlaps(rect::Create(0, 0, 10, 10)), 0);
    // A sum that just fits still works at the top of the range.
    const rect top = rect::Create(MAX32 - 10, MIN32, 10, 5);
    EXPECT_EQ(top.Contains(MAX32, MIN32 + 5), 1);
    EXPECT_EQ(top.Contains(MAX32 - 11, MIN32), 0);
}

TEST(RectTest, StreamFormIsPosThenSize) {
    const rect r = rect::Create(1, 2, 30, 40);
    MemoryStream s;
    r.write(s);
    const std::vector<uint8_t> expected = {2, 1, 0, 0, 0, 2, 0, 0, 0, 2, 30, 0, 0, 0, 40, 0, 0, 0};
    EXPECT_EQ(s.data(), expected);
    s.Seek(0);
    EXPECT_EQ(rect::read(s), r);

    // The first nine bytes are a whole position with no size after it. Reading must throw, not
    // return a rectangle of size zero.
    MemoryStream only_pos(std::vector<uint8_t>(expected.begin(), expected.begin() + 9));
    EXPECT_THROW(rect::read(only_pos), StreamReadError);
}

}  // namespace
}  // namespace tocklet
