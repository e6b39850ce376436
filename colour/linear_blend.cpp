/*
 * Blends one ARGB pixel over another in linear light. The blend function pointer is first mapped
 * to a formula, the 8-bit channels are decoded through a table, the formula mixes backdrop and
 * source as doubles, and the composited result is encoded by searching a table of rounding
 * thresholds. Both tables are built together on first use and are read-only after that. Alpha
 * stays in integers throughout and is never decoded.
 */
#include "tocklet/colour/linear_blend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/blend_pixel.h"

namespace tocklet {
namespace {

// The sRGB transfer curve, in double: the straight line near black, the 2.4 power above it.
double Decode(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The 256 channels in linear light, and the linear values where the nearest channel changes:
// THRESHOLDS[k] is the value of k + 0.5, so a linear value is nearest to the number of
// thresholds below it.
struct Tables {
    std::array<double, 256> linear;
    std::array<double, 255> thresholds;
};
// A function-local static, so the std::pow calls run once, on first use, and concurrent first
// callers wait for the finished tables.
const Tables& LinearTables() {
    static const Tables TABLES = [] {
        Tables t;
        for (int i = 0; i < 256; ++i)
            t.linear[i] = Decode(i / 255.0);
        for (int k = 0; k < 255; ++k)
            t.thresholds[k] = Decode((k + 0.5) / 255.0);
        return t;
    }();
    return TABLES;
}

using Colour = std::array<double, 3>;

enum class Formula {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity,
    None
};

// Matches by function address. None is the answer for a function outside the table, and both
// public callers read it as unsupported.
Formula FormulaOf(BlendFunction function) {
    const struct {
        BlendFunction function;
        Formula formula;
    } table[] = {
        {BlendNormal, Formula::Normal},
        {BlendW3CNormal, Formula::Normal},
        {BlendW3CMultiply, Formula::Multiply},
        {BlendW3CScreen, Formula::Screen},
        {BlendW3COverlay, Formula::Overlay},
        {BlendW3CDarken, Formula::Darken},
        {BlendW3CLighten, Formula::Lighten},
        {BlendW3CColorDodge, Formula::ColorDodge},
        {BlendW3CColorBurn, Formula::ColorBurn},
        {BlendW3CHardLight, Formula::HardLight},
        {BlendW3CSoftLight, Formula::SoftLight},
        {BlendW3CDifference, Formula::Difference},
        {BlendW3CExclusion, Formula::Exclusion},
        {BlendW3CHue, Formula::Hue},
        {BlendW3CSaturation, Formula::Saturation},
        {BlendW3CColor, Formula::Color},
        {BlendW3CLuminosity, Formula::Luminosity},
    };
    for (const auto& row : table) {
        if (row.function == function) return row.formula;
    }
    return Formula::None;
}

// The separable formulas, backdrop b and source s in 0..1.
double HardLight(double b, double s) {
    // The two arms meet at s = 0.5, where each gives b. For b = 0.5 and s = 0.75 the second gives
    // 0.5 + 0.5 - 0.25 = 0.75.
    return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}

double Separable(Formula f, double b, double s) {
    switch (f) {
        case Formula::Multiply:
            return b * s;
        case Formula::Screen:
            return b + s - b * s;
        case Formula::Overlay:
            // Overlay is hard light with the roles swapped, so here the backdrop picks the arm.
            return HardLight(s, b);
        case Formula::Darken:
            return std::min(b, s);
        case Formula::Lighten:
            return std::max(b, s);
        case Formula::ColorDodge:
            // The order of the tests matters: a black backdrop stays 0 even under s = 1, and s = 1
            // never reaches the division by 1 - s. Color burn mirrors this with a white backdrop
            // and s = 0.
            return b == 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s));
        case Formula::ColorBurn:
            return b >= 1 ? 1 : s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
        case Formula::HardLight:
            return HardLight(b, s);
        case Formula::SoftLight: {
            if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
            // The polynomial and the square root both give 0.5 at b = 0.25, so the curve has no
            // jump there.
            const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
            return b + (2 * s - 1) * (d - b);
        }
        case Formula::Difference:
            return std::abs(b - s);
        case Formula::Exclusion:
            return b + s - 2 * b * s;
        default:
            return s;
    }
}

// The non-separable helpers of the recommendation.
double Lum(const Colour& c) {
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Pulls out-of-range channels back towards the luminosity, which is kept because the weights in
// Lum sum to 1. The values l, n and x are taken before the loop, so the channels share one scale.
// For (1.2, 0.5, 0.5), l is 0.71 and the factor 0.29 / 0.49 brings the top channel to exactly 1
// before rounding.
Colour ClipColor(Colour c) {
    const double l = Lum(c);
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    }
    return c;
}

Colour SetLum(Colour c, double l) {
    const double d = l - Lum(c);
    for (double& v : c)
        v += d;
    return ClipColor(c);
}

double Sat(const Colour& c) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

// Stretches the channels so that the lowest becomes 0 and the highest s, keeping the middle one's
// relative position: (0.2, 0.6, 0.4) with s = 0.2 becomes (0, 0.2, 0.1).
Colour SetSat(Colour c, double s) {
    int max = 0, min = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[max]) max = i;
        if (c[i] < c[min]) min = i;
    }
    // The indices coincide only when all three channels are equal; a grey has no hue to stretch,
    // and the division below would be by zero.
    if (max == min) return {0, 0, 0};
    // The indices 0, 1 and 2 sum to 3, which leaves the middle one. It must be rescaled before the
    // two ends it depends on are overwritten.
    const int mid = 3 - max - min;
    c[mid] = (c[mid] - c[min]) * s / (c[max] - c[min]);
    c[max] = s;
    c[min] = 0;
    return c;
}

Colour Mode(Formula f, const Colour& b, const Colour& s) {
    switch (f) {
        case Formula::Hue:
            return SetLum(SetSat(s, Sat(b)), Lum(b));
        case Formula::Saturation:
            return SetLum(SetSat(b, Sat(s)), Lum(b));
        case Formula::Color:
            return SetLum(s, Lum(b));
        case Formula::Luminosity:
            return SetLum(b, Lum(s));
        default:
            return {Separable(f, b[0], s[0]), Separable(f, b[1], s[1]), Separable(f, b[2], s[2])};
    }
}

}  // namespace

bool BlendsInLinearLight(BlendFunction function) {
    return FormulaOf(function) != Formula::None;
}

double SrgbToLinear(int channel) {
    return LinearTables().linear[static_cast<std::size_t>(std::clamp(channel, 0, 255))];
}

// Counts the thresholds not above the value, so a tie rounds up. Linear 0.5 encodes to about
// 187.52, which passes thresholds 0 to 187 and gives 188. Negative input passes none and gives 0.
int LinearToSrgb(double linear) {
    const auto& t = LinearTables().thresholds;
    return static_cast<int>(std::upper_bound(t.begin(), t.end(), linear) - t.begin());
}

uint32_t BlendLinearARGB(const BlendState& state, uint32_t source, uint32_t destination,
                         int strength, int flags, bool engine) {
    const Formula formula = FormulaOf(state.function());
    if (flags == -1) flags = state.flags();
    const int a = blend_detail::EffectiveAlpha(static_cast<int>(source >> 24), strength);
    // Leaving on a zero source alpha also avoids 0 / 0 in the layer formula when both alphas are
    // zero.
    if (a == 0 || flags == 0 || formula == Formula::None) return destination;
    const int b = static_cast<int>(destination >> 24);
    const double as = a / 255.0, ab = b / 255.0;
    Colour cs, cb;
    for (int i = 0; i < 3; ++i) {
        cs[i] = SrgbToLinear(static_cast<int>((source >> (16 - 8 * i)) & 255u));
        cb[i] = SrgbToLinear(static_cast<int>((destination >> (16 - 8 * i)) & 255u));
    }
    const Colour mixed = Mode(formula, cb, cs);
    const double ao = as + ab * (1 - as);
    // Starting from the destination keeps its bits in each channel, alpha included, that the flags
    // leave out.
    uint32_t out = destination;
    static constexpr int CHANNEL_FLAGS[3] = {BLEND_RED, BLEND_GREEN, BLEND_BLUE};
    for (int i = 0; i < 3; ++i) {
        if (!(flags & CHANNEL_FLAGS[i])) continue;
        // The engine's mix ignores the destination alpha. With ab = 1 the two formulas agree; with
        // ab = 0 the layer formula reduces to cs, so the mode has no effect on an empty backdrop.
        const double c =
            engine ? as * mixed[i] + (1 - as) * cb[i]
                   : (as * (1 - ab) * cs[i] + as * ab * mixed[i] + (1 - as) * ab * cb[i]) / ao;
        const int shift = 16 - 8 * i;
        out = (out & ~(255u << shift)) | static_cast<uint32_t>(LinearToSrgb(c)) << shift;
    }
    if (flags & BLEND_ALPHA) {
        // The division truncates before the subtraction, so fractions round alpha up: a = b = 128
        // gives 127 * 127 / 255 = 63, hence 192.
        const uint32_t alpha = 255u - static_cast<uint32_t>((255 - a) * (255 - b)) / 255u;
        out = (out & 0x00FFFFFFu) | alpha << 24;
    }
    return out;
}

}  // namespace tocklet
