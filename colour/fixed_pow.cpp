/*
 * Fills the tables that the inline evaluators in the header only read afterwards, and holds the
 * std::pow route for inputs they cannot index.
 */
#include "tocklet/colour/fixed_pow.h"

namespace tocklet {

FixedPow::FixedPow(double c) : c_(c) {
    for (int e = MIN_EXP; e <= MAX_EXP; ++e)
        scale_[e - MIN_EXP] = std::pow(std::ldexp(1.0, e), c);
    for (int j = 0; j < SLOTS; ++j) {
        centre_[j] = 1.0 + (j + 0.5) / SLOTS;
        head_[j] = std::pow(centre_[j], c);
        inverse_[j] = 1.0 / centre_[j];
    }
    // For c = 3 this recurrence gives 1, 3, 3, 1, 0.
    double binomial = 1.0;
    for (int k = 0; k < 5; ++k) {
        coeff_[k] = binomial;
        pair_coeff_[k] = Double2{binomial, binomial};
        binomial = binomial * (c - k) / (k + 1);
    }
}

double FixedPow::Fallback(double x) const {
    return std::pow(x, c_);
}

}  // namespace tocklet
