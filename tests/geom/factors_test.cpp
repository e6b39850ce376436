/*
 * Checks factor pairs, prime factorisations and the single picked factor of 64-bit integers
 * against tables of worked answers. The lists come back as vectors, which two helpers turn into
 * short strings, so a row compares as text and a stray component shows up as a mark no expected
 * string contains. One test sorts the pairs and requires the picked factor to be the x of the
 * leading pair, tying the two functions together. Zero and negative numbers have factor pairs and
 * a picked factor here, but prime factorisation must refuse them.
 */
#include "tocklet/geom/factors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tocklet/platform/list.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

// "(x,y) (x,y) ..." for readable comparisons of pair lists.
std::string Pairs(const std::vector<Vector>& list) {
    std::string out;
    for (const Vector& v : list) {
        if (!out.empty()) out += ' ';
        out += '(' + std::to_string(v.x) + ',' + std::to_string(v.y) + ')';
        if (v.z != 0) out += "z!";
    }
    return out;
}

// "p p p ..." for prime factor lists; a non-zero y or z is flagged.
std::string Primes(const std::vector<Vector>& list) {
    std::string out;
    for (const Vector& v : list) {
        if (!out.empty()) out += ' ';
        out += std::to_string(v.x);
        if (v.y != 0 || v.z != 0) out += "!";
    }
    return out;
}

TEST(FactorPairsTest, EveryDivisorInAscendingOrderMirroredPairsIncluded) {
    struct Case {
        int64_t n;
        const char* pairs;
    };
    // Zero has no pairs, the sign is dropped, and a square lists its middle pair once, as (4,4)
    // for 16.
    const Case cases[] = {
        {0, ""},
        {1, "(1,1)"},
        {6, "(1,6) (2,3) (3,2) (6,1)"},
        {-6, "(1,6) (2,3) (3,2) (6,1)"},
        {12, "(1,12) (2,6) (3,4) (4,3) (6,2) (12,1)"},
        {16, "(1,16) (2,8) (4,4) (8,2) (16,1)"},
        {13, "(1,13) (13,1)"},
        {-1, "(1,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Pairs(FactorPairs(c.n)), c.pairs);
    }
}

// The integer-array image shape comes from this sort: of two mirrored pairs the one with the
// larger x must come first, and the most nearly square pair must lead.
TEST(FactorPairsTest, SortedByMagnitudeTheFirstPairIsTheImageShape) {
    struct Case {
        int64_t n;
        Vector first;
    };
    const Case cases[] = {
        {6, Vector::Create(3, 2, 0)},     {12, Vector::Create(4, 3, 0)},
        {7, Vector::Create(7, 1, 0)},     {256, Vector::Create(16, 16, 0)},
        {1, Vector::Create(1, 1, 0)},     {2, Vector::Create(2, 1, 0)},
        {100, Vector::Create(10, 10, 0)}, {1000, Vector::Create(40, 25, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<Vector> pairs = FactorPairs(c.n);
        // For 6 the list starts at (1,6), while (2,3) and (3,2) share the smallest squared length,
        // 13. The sort has to bring (3,2) to the front, although FactorPairs lists it after (2,3).
        SortList(pairs, Vector::Sort, true);
        ASSERT_FALSE(pairs.empty());
        EXPECT_EQ(Pairs({pairs.front()}), Pairs({c.first}));
        EXPECT_EQ(PickFactor(c.n), c.first.x);
    }
}

TEST(PrimeFactorsTest, FactorsWithRepetitionAscending) {
    struct Case {
        int64_t n;
        const char* primes;
        const char* text;
    };
    // 1 has no prime factors, so both forms are empty. In the text each factor ends with a
    // newline, the last one included.
    const Case cases[] = {
        {1, "", ""},
        {2, "2", "2\n"},
        {9, "3 3", "3\n3\n"},
        {12, "2 2 3", "2\n2\n3\n"},
        {360, "2 2 2 3 3 5", "2\n2\n2\n3\n3\n5\n"},
        {97, "97", "97\n"},
        {1024, "2 2 2 2 2 2 2 2 2 2", "2\n2\n2\n2\n2\n2\n2\n2\n2\n2\n"},
        {3 * 5 * 7 * 11 * 13 * 13, "3 5 7 11 13 13", "3\n5\n7\n11\n13\n13\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Primes(PrimeFactors(c.n)), c.primes);
        EXPECT_EQ(TextToUtf8(PrimeFactorText(c.n)), c.text);
    }
    // The largest power of two: 62 twos, with no trial beyond 3.
    EXPECT_EQ(PrimeFactors(int64_t{1} << 62), std::vector<Vector>(62, Vector::Create(2, 0, 0)));
}

TEST(PrimeFactorsTest, ZeroAndNegativeNumbersAreRefused) {
    // The minimum is listed because its positive counterpart does not fit in int64_t, so a check
    // that negates first would overflow.
    for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{-12}, std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(n);
        try {
            PrimeFactors(n);
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            // The message has to quote the refused number in decimal, which EXPECT_THROW alone
            // could not check.
            EXPECT_NE(std::string(e.what()).find(std::to_string(n)), std::string::npos) << e.what();
        }
        EXPECT_THROW(PrimeFactorText(n), std::invalid_argument);
    }
}

TEST(PickFactorTest, LargerFactorOfTheMostNearlySquarePair) {
    struct Case {
        int64_t n;
        int64_t factor;
    };
    // Negative input counts by its size, so -12 gives 4 from 4 by 3. The prime row has just 2 by
    // 4294967311 and 1 by the whole number to choose from; cut to 32 bits its factor would read
    // 15. The last row is -2^62, whose root 2^31 is already too large for a signed 32-bit integer.
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {-12, 4},
        {36, 6},
        {97, 97},
        // Beyond 32 bits the full 64-bit factor comes back.
        {int64_t{1} << 40, int64_t{1} << 20},
        {2 * int64_t{4294967311}, int64_t{4294967311}},  // 2 times a prime above 2^32
        {std::numeric_limits<int64_t>::min() / 2, int64_t{1} << 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PickFactor(c.n), c.factor);
    }
}

}  // namespace
}  // namespace tocklet
