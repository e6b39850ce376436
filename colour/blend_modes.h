// The blend modes and the one table that lists them all.
//
// Every mode is a BlendFunction (colour/blend.h) of its own, declared below as BlendName for each
// row of colour/blend_mode_list.h, which gives its name, its family and what it does; the mode's
// formula is written out once, beside its code (the list says where). Any mode can be passed to
// SetBlendFunction: source channels r1, g1, b1 and destination channels r2, g2, b2 in 0..255 in,
// three results in 0..255 out. Integer steps truncate; floating-point results are truncated, never
// rounded.
//
// Contract of every mode: channels are 0..255 in and 0..255 out; any other input is outside the
// contract (the engine only ever passes bytes).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "tocklet/colour/blend.h"

namespace tocklet {

// How a mode treats the three channels.
enum class BlendFamily {
    PerChannel,             // each result channel from its own channel pair alone
    CrossChannel,           // a result channel also looks at the other channels of a colour
    TangentProductBitwise,  // per channel: tangent curves, scaled products, bit operations
    ColourSpace,            // both colours through a colour space (HSL ... YUV) and back
    Standard,               // the separable standard (W3C) modes, per channel
    StandardNonSeparable,   // the standard hue, saturation, color and luminosity
};

// The family's name for people: "per-channel", "cross-channel", "tangent/product/bitwise",
// "colour space", "standard", "standard non-separable".
std::string_view BlendFamilyName(BlendFamily family);

// One row of the table: the mode's name without the "Blend" prefix, its function, its family, a
// one-line description of what it does, and for the standard modes their CSS keyword (empty for
// the others).
struct BlendMode {
    std::string_view name;
    BlendFunction function;
    BlendFamily family;
    std::string_view description;
    std::string_view keyword = {};
};

// Every blend mode, in the order of blend_mode_list.h; Normal comes first.
std::span<const BlendMode> BlendModes();

// How a name reaches its mode, in the order FindBlendMode tries them.
enum class BlendNameKind {
    Name,      // the mode's own name: "ColourDodge"
    American,  // the name with every "Colour" spelt "Color": "ColorDodge"
    Keyword,   // a standard mode's CSS keyword, where no mode has that name: "soft-light"
    Standard,  // "w3c-" and a standard mode's keyword, which reaches it always: "w3c-multiply"
    Editor,    // an image editor's name for a mode that computes the same (blend_mode_aliases.h)
};

// One name that FindBlendMode answers to.
struct BlendModeName {
    std::string_view name;
    const BlendMode* mode;
    BlendNameKind kind;
};

// Every name FindBlendMode answers to, grouped by kind in the order above and within a kind in
// the order of the table. No two are the same word ignoring case: a name that an earlier one
// already takes is left out (the keywords "multiply", "screen", ... are the names of the modes
// Multiply, Screen, ..., so their standard modes answer to "w3c-multiply", ... and W3CMultiply).
std::span<const BlendModeName> BlendModeNames();
// The mode that `name` names in BlendModeNames, matched without regard to ASCII case; nullptr if
// there is none.
const BlendMode* FindBlendMode(std::string_view name);
// The `count` modes (or fewer, if the table is smaller) whose names are closest to `name` by
// EditDistanceIgnoringCase (platform/text.h), nearest first, each given by the nearest of its
// names (the earlier one in BlendModeNames on a tie); modes at the same distance keep the table's
// order.
std::vector<BlendModeName> ClosestBlendModeNames(std::string_view name, std::size_t count);

// BlendNormal (declared with the engine in blend.h), BlendLighten, ..., BlendW3CNormal, ..., one
// per row.
#define TOCKLET_BLEND_MODE(name, family, impl, description) \
    void Blend##name(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE

}  // namespace tocklet
