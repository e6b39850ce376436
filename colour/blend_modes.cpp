// The definitions of the blend modes and their table, both generated from blend_mode_list.h: each
// mode runs its formula (from the family's formula header) through its wrapper.
#include "tocklet/colour/blend_modes.h"

#include "tocklet/colour/colour_space_recipes.h"
#include "tocklet/colour/cross_channel_formulas.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/colour/per_channel_formulas.h"
#include "tocklet/colour/standard_formulas.h"
#include "tocklet/colour/tangent_product_bitwise_formulas.h"

namespace tocklet {

using namespace blend_detail;

#define TOCKLET_BLEND_MODE(name, family, impl, description)                                    \
    void Blend##name(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) { \
        impl(r1, g1, b1, r2, g2, b2, r, g, b);                                                 \
    }
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE

namespace {

constexpr BlendMode kModes[] = {
#define TOCKLET_BLEND_MODE(name, family, impl, description) \
    {#name, Blend##name, BlendFamily::family, description},
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    {#name, Blend##name, BlendFamily::family, description, keyword},
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string_view BlendFamilyName(BlendFamily family) {
    switch (family) {
        case BlendFamily::PerChannel:
            return "per-channel";
        case BlendFamily::CrossChannel:
            return "cross-channel";
        case BlendFamily::TangentProductBitwise:
            return "tangent/product/bitwise";
        case BlendFamily::ColourSpace:
            return "colour space";
        case BlendFamily::Standard:
            return "standard";
        case BlendFamily::StandardNonSeparable:
            return "standard non-separable";
    }
    return "unknown";
}

std::span<const BlendMode> BlendModes() {
    return kModes;
}

const BlendMode* FindBlendMode(std::string_view name) {
    for (const BlendMode& mode : kModes) {
        if (SameIgnoringCase(mode.name, name)) return &mode;
    }
    for (const BlendMode& mode : kModes) {
        if (!mode.keyword.empty() && SameIgnoringCase(mode.keyword, name)) return &mode;
    }
    return nullptr;
}

}  // namespace tocklet
