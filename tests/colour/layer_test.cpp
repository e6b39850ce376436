// Layer compositing (BlendLayerARGB, BlendLayerPixel): the W3C general formula where the
// destination lets anything through, the engine's own bytes where it is opaque.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

int Channel(uint32_t argb, int shift) {
    return static_cast<int>((argb >> shift) & 255u);
}

// The formula in double, from the definition: with as, ab the alphas in 0..1 and B the mode's
// result, Cs' = (1 - ab) Cs + ab B; co = as Cs' + ab Cb (1 - as); ao = as + ab (1 - as);
// colour = co / ao. Channels not in `flags` and, without BLEND_ALPHA, the alpha stay the
// destination's. Returns the four channels 0..255 as A, R, G, B.
std::array<double, 4> Formula(BlendFunction mode, uint32_t source, uint32_t dest, int strength,
                              int flags) {
    const double as = std::min(255.0, std::floor(Channel(source, 24) * strength / 255.0)) / 255;
    const double ab = Channel(dest, 24) / 255.0;
    int blended[3];
    mode(Channel(source, 16), Channel(source, 8), Channel(source, 0), Channel(dest, 16),
         Channel(dest, 8), Channel(dest, 0), blended[0], blended[1], blended[2]);
    const double ao = as + ab * (1 - as);
    std::array<double, 4> out{flags & BLEND_ALPHA ? ao * 255 : Channel(dest, 24) * 1.0};
    const int bits[3] = {BLEND_RED, BLEND_GREEN, BLEND_BLUE};
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const double cs = Channel(source, shift) / 255.0, cb = Channel(dest, shift) / 255.0;
        const double mixed = (1 - ab) * cs + ab * blended[c] / 255.0;
        const double co = as * mixed + ab * cb * (1 - as);
        out[1 + c] = flags & bits[c] ? co / ao * 255 : cb * 255;
    }
    return out;
}

// Every mode, opaque destinations: the composite is the engine's result bit for bit, through the
// packed route and through a pixel of every format (opaque once converted, or without alpha).
TEST(LayerTest, OpaqueDestinationsGiveTheEngineResultExactly) {
    std::mt19937 random(12);
    std::uniform_int_distribution<uint32_t> any;
    const int strengths[] = {255, 128, 1, 0, 300};
    for (const BlendMode& mode : BlendModes()) {
        SCOPED_TRACE(mode.name);
        for (int i = 0; i < 400; ++i) {
            const int flags = static_cast<int>(i % 17) - 1;
            const BlendState state(mode.function, i % 5 == 0 ? BLEND_RED | BLEND_ALPHA : -1);
            uint32_t source = any(random);
            if (i % 7 == 0) source |= 0xFF000000u;
            const uint32_t dest = any(random) | 0xFF000000u;
            const int strength = strengths[i % 5];
            ASSERT_EQ(BlendLayerARGB(state, source, dest, strength, flags),
                      BlendARGB(state, source, dest, strength, flags))
                << std::hex << source << " over " << dest << std::dec << " strength " << strength
                << " flags " << flags;
        }
    }
    for (PixelFormat format : {PixelFormat::Grey8, PixelFormat::BGR24, PixelFormat::RGB24,
                               PixelFormat::BGRA32, PixelFormat::RGBA32}) {
        SCOPED_TRACE(static_cast<int>(format));
        const BlendState state(BlendW3CSoftLight, -1);
        auto layer = PixelBuffer::Create(8, 8, format);
        auto engine = PixelBuffer::Create(8, 8, format);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint32_t start = any(random) | 0xFF000000u, colour = any(random);
                layer->SetPixel(x, y, start);
                engine->SetPixel(x, y, start);
                BlendLayerPixel(state, *layer, x, y, colour, 200);
                BlendPixel(state, *engine, x, y, colour, 200);
                EXPECT_EQ(layer->GetPixel(x, y), engine->GetPixel(x, y)) << x << "," << y;
            }
        }
    }
}

// Every mode, destinations that let something through: the result matches the formula within
// one level on every channel, for any flags and strengths.
TEST(LayerTest, TranslucentDestinationsFollowTheFormulaWithinOneLevel) {
    std::mt19937 random(34);
    std::uniform_int_distribution<uint32_t> any;
    const uint32_t dest_alphas[] = {0, 1, 64, 128, 200, 254, 255};
    const int strengths[] = {255, 100, 400};
    for (const BlendMode& mode : BlendModes()) {
        SCOPED_TRACE(mode.name);
        const BlendState state(mode.function, -1);
        for (int i = 0; i < 350; ++i) {
            const uint32_t source = any(random);
            const uint32_t dest = (any(random) & 0xFFFFFFu) | dest_alphas[i % 7] << 24;
            const int strength = strengths[i % 3];
            const int flags = i % 4 == 0 ? static_cast<int>(i / 4 % 16) : BLEND_ALL;
            const uint32_t got = BlendLayerARGB(state, source, dest, strength, flags);
            if ((source >> 24) * strength / 255 == 0 || flags == 0) {
                ASSERT_EQ(got, dest);
                continue;
            }
            const auto want = Formula(mode.function, source, dest, strength, flags);
            for (int c = 0; c < 4; ++c) {
                ASSERT_LE(std::abs(Channel(got, 24 - 8 * c) - want[c]), 1.0)
                    << "channel " << c << " of " << std::hex << source << " over " << dest
                    << " gives " << got << std::dec << " for " << want[c] << ", strength "
                    << strength << " flags " << flags;
            }
        }
    }
}

// Worked cases: what a user sees where the engine alone darkened a transparent canvas.
TEST(LayerTest, TransparentAndHalfTransparentDestinations) {
    struct Case {
        const char* what;
        BlendFunction mode;
        uint32_t source, dest;
        int strength, flags;
        uint32_t expected;
    } cases[] = {
        // An empty canvas takes the source as it is, in any mode (the engine gives 127, 0, 0).
        {"half red, normal, empty", BlendNormal, Argb(127, 255, 0, 0), Argb(0, 0, 0, 0), 255, -1,
         Argb(127, 255, 0, 0)},
        {"rose, multiply, empty", BlendMultiply, Argb(255, 255, 0, 127), Argb(0, 0, 0, 0), 255, -1,
         Argb(255, 255, 0, 127)},
        {"strength halves alpha", BlendW3CMultiply, Argb(255, 10, 200, 90), Argb(0, 1, 2, 3), 128,
         -1, Argb(128, 10, 200, 90)},
        // Half-transparent backdrop: the multiply m = 100 weighs in by the backdrop's alpha, the
        // source colour by the rest: (127 * 200 + 128 * 100) / 255 = 149.8.
        {"opaque source, multiply, half", BlendW3CMultiply, Argb(255, 200, 200, 200),
         Argb(128, 128, 128, 128), 255, -1, Argb(255, 150, 150, 150)},
        // Half over half, normal: red 255 a s / (255 a + b (255 - a)) = 6528000 / 48896 = 133.5,
        // green b (255 - a) d / the same = 66.5 less a little, alpha 255 - 127 * 127 / 255.
        {"half over half, normal", BlendNormal, Argb(128, 200, 0, 100), Argb(128, 0, 200, 100), 255,
         -1, Argb(192, 134, 66, 100)},
        // Flags keep the channels and the alpha they leave out.
        {"red only", BlendNormal, Argb(255, 200, 100, 50), Argb(0, 1, 2, 3), 255, BLEND_RED,
         Argb(0, 200, 2, 3)},
        {"alpha only", BlendNormal, Argb(255, 200, 100, 50), Argb(0, 1, 2, 3), 255, BLEND_ALPHA,
         Argb(255, 1, 2, 3)},
        {"nothing to lay", BlendNormal, Argb(0, 200, 100, 50), Argb(9, 1, 2, 3), 255, -1,
         Argb(9, 1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BlendLayerARGB(BlendState(c.mode, -1), c.source, c.dest, c.strength, c.flags),
                  c.expected)
            << std::hex
            << BlendLayerARGB(BlendState(c.mode, -1), c.source, c.dest, c.strength, c.flags);
    }
}

}  // namespace
}  // namespace tocklet
