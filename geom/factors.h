// Factor lists over signed 64-bit integers, held in Vectors. A component keeps the low 32 bits
// of its 64-bit value, read as a signed 32-bit integer (for 2^32 the first pair is (1, 0, 0)).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tocklet/geom/vector.h"

namespace tocklet {

// One pair (d, |n| / d, 0) for every divisor d of |n|, d ascending, so each unordered pair
// appears twice, mirrored (a square's middle pair once). Empty for 0. Tries every d from 1 to
// |n|: meant for small counts.
std::vector<Vector> FactorPairs(int64_t n);

// The prime factors of n with repetition, ascending, each as (p, 0, 0); empty for 1. Throws
// std::invalid_argument for n below 1. Plain trial division: meant for small numbers.
std::vector<Vector> PrimeFactors(int64_t n);

// The decimal text of each prime factor of n, each followed by "\n" ("2\n2\n3\n" for 12, empty
// for 1). Throws std::invalid_argument for n below 1.
std::u16string PrimeFactorText(int64_t n);

// The larger factor of the most nearly square factor pair of |n| (4 for 12, 7 for 7, 16 for
// 256), the same as the x of the first pair of FactorPairs(n) sorted with Vector::Sort for
// every |n| below 65536 (from there the sort's 32-bit magnitudes wrap). 0 for n = 0.
int64_t PickFactor(int64_t n);

}  // namespace tocklet
