#include "tocklet/geom/factors.h"

#include <cmath>
#include <stdexcept>

#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// The low 32 bits of a 64-bit value as a signed 32-bit integer.
int32_t Low32(uint64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// |n| as unsigned, so that the most negative value has a magnitude too.
uint64_t Magnitude64(int64_t n) {
    return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

}  // namespace

std::vector<Vector> FactorPairs(int64_t n) {
    const uint64_t m = Magnitude64(n);
    std::vector<Vector> pairs;
    // d never passes m <= 2^63, so the increment cannot wrap.
    for (uint64_t d = 1; d <= m; ++d) {
        if (m % d == 0) pairs.push_back(Vector::Create(Low32(d), Low32(m / d), 0));
    }
    return pairs;
}

std::vector<Vector> PrimeFactors(int64_t n) {
    // Trial division only ends by reaching 1, which 0 and negative numbers never do.
    if (n < 1) {
        throw std::invalid_argument("PrimeFactors needs a number of at least 1, got " +
                                    TextToUtf8(IntToText(n)));
    }
    auto rest = static_cast<uint64_t>(n);
    std::vector<Vector> factors;
    // Divisors tried: 2, 3, 5, 7, 9, ... Odd composites never divide, since their prime
    // factors are gone by then.
    uint64_t d = 2;
    while (true) {
        while (rest % d == 0) {
            factors.push_back(Vector::Create(Low32(d), 0, 0));
            rest /= d;
        }
        d += 2;
        if (d == 4) d = 3;
        if (rest == 1) return factors;
    }
}

std::u16string PrimeFactorText(int64_t n) {
    std::u16string text;
    for (const Vector& factor : PrimeFactors(n)) {
        text += IntToText(factor.x);
        text += u'\n';
    }
    return text;
}

int64_t PickFactor(int64_t n) {
    const uint64_t m = Magnitude64(n);
    if (m == 0) return 0;
    // The largest divisor up to the square root gives the most nearly square pair; search
    // down from the integer square root so that square-ish numbers finish at once.
    // Integer square root: the largest d with d * d <= m (divisions avoid overflow).
    auto d = static_cast<uint64_t>(std::sqrt(static_cast<double>(m)));
    while (d > 1 && d > m / d)
        --d;
    while (d + 1 <= m / (d + 1))
        ++d;
    while (m % d != 0)
        --d;
    // m / d is at most 2^63 - 1: it would be 2^63 only for m = 2^63 with d = 1, but 2^63 has
    // the divisor 2^31.
    return static_cast<int64_t>(m / d);
}

}  // namespace tocklet
