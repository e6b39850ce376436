#pragma once
// x raised to one fixed exponent, several times cheaper than std::pow and close to it.
//
// The colour-space conversions raise many values to the same few exponents (1/3, 1/2.4, 3).
// FixedPow splits x into 2^e times a mantissa m in [1, 2), takes 2^(e c) and m0^c from
// tables for the nearest of 1024 table points m0, and finishes (m / m0)^c with a short
// binomial series. Its result is within FixedPow::RELATIVE_ERROR of the exact power; callers
// that need the very bits std::pow returns use that bound to decide when to ask std::pow.

#include <bit>
#include <cmath>
#include <cstdint>

namespace tocklet {

class FixedPow {
  public:
    // An upper bound on |result / x^c - 1| for every x the table path handles (the measured
    // error is about 2^-51; the bound leaves a wide margin).
    static constexpr double RELATIVE_ERROR = 0x1p-48;

    // Builds the tables for exponent c (a few thousand std::pow calls).
    explicit FixedPow(double c);

    // x^c within RELATIVE_ERROR for positive normal x in [2^-126, 2^128); std::pow(x, c)
    // itself for every other x (zero, negative, subnormal, huge, infinite, NaN).
    double operator()(double x) const {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        if ((bits >> 63) != 0 || e < MIN_EXP || e > MAX_EXP) [[unlikely]]
            return Fallback(x);
        return InRange(x);
    }

    // x^c within RELATIVE_ERROR; x must be a positive normal value below 2^128 and at least
    // 2^-126, as every positive normal float is.
    double InRange(double x) const {
        const uint64_t bits = std::bit_cast<uint64_t>(x);
        const int e = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
        const int j = static_cast<int>((bits >> (52 - BITS)) & (SLOTS - 1));
        const double m =
            std::bit_cast<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
        // m - centre is exact (same binade), and |r| <= 2^-11.
        const double r = (m - centre_[j]) * inverse_[j];
        // head (1 + r)^c = head + head r (c1 + c2 r + c3 r^2 + c4 r^3), grouped so that the
        // products not depending on the polynomial run beside it.
        const double r2 = r * r;
        const double head = scale_[e - MIN_EXP] * head_[j];
        const double head_r = head * r;
        const double poly = (coeff_[1] + coeff_[2] * r) + r2 * (coeff_[3] + coeff_[4] * r);
        return head + head_r * poly;
    }

    // Two doubles in one vector register (lane 0 and lane 1).
    using Double2 = double __attribute__((vector_size(16)));

    // InRange on each lane of x, by the same operations lane by lane, so with the same bits; for
    // routes that convert two colours at once.
    Double2 InRangePair(Double2 x) const {
        using Bits2 = uint64_t __attribute__((vector_size(16)));
        const auto bits = reinterpret_cast<Bits2>(x);
        const Bits2 e = ((bits >> 52) & 0x7ff) - (1023 + MIN_EXP);
        const Bits2 j = (bits >> (52 - BITS)) & (SLOTS - 1);
        const auto m =
            reinterpret_cast<Double2>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
        const Double2 centre = {centre_[j[0]], centre_[j[1]]};
        const Double2 inverse = {inverse_[j[0]], inverse_[j[1]]};
        const Double2 scale = {scale_[e[0]], scale_[e[1]]};
        const Double2 table_head = {head_[j[0]], head_[j[1]]};
        const Double2 r = (m - centre) * inverse;
        const Double2 r2 = r * r;
        const Double2 head = scale * table_head;
        const Double2 head_r = head * r;
        const Double2 poly =
            (pair_coeff_[1] + pair_coeff_[2] * r) + r2 * (pair_coeff_[3] + pair_coeff_[4] * r);
        return head + head_r * poly;
    }

  private:
    // std::pow(x, c), kept out of line so that the table path stays small enough to inline.
    double Fallback(double x) const;

    static constexpr int MIN_EXP = -126, MAX_EXP = 127;
    static constexpr int BITS = 10, SLOTS = 1 << BITS;

    double c_;
    double scale_[MAX_EXP - MIN_EXP + 1];  // 2^(e c)
    double centre_[SLOTS];                 // m0 = 1 + (j + 1/2) / 1024
    double head_[SLOTS];                   // m0^c
    double inverse_[SLOTS];                // 1 / m0
    double coeff_[5];                      // binomial coefficients (c choose k)
    Double2 pair_coeff_[5];                // the same in both lanes
};

}  // namespace tocklet
