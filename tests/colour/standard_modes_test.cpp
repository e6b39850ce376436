// The sixteen standard blend modes against pixman, which implements the same W3C/PDF operators
// independently. On opaque colours pixman's result is the blend B(Cb, Cs) itself, so the two must
// agree within one level (pixman works in 8-bit premultiplied arithmetic with its own rounding).
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

struct Operator {
    const char* keyword;
    pixman_op_t op;
};

constexpr Operator SEPARABLE[] = {
    {"normal", PIXMAN_OP_OVER},
    {"multiply", PIXMAN_OP_MULTIPLY},
    {"screen", PIXMAN_OP_SCREEN},
    {"overlay", PIXMAN_OP_OVERLAY},
    {"darken", PIXMAN_OP_DARKEN},
    {"lighten", PIXMAN_OP_LIGHTEN},
    {"color-dodge", PIXMAN_OP_COLOR_DODGE},
    {"color-burn", PIXMAN_OP_COLOR_BURN},
    {"hard-light", PIXMAN_OP_HARD_LIGHT},
    {"soft-light", PIXMAN_OP_SOFT_LIGHT},
    {"difference", PIXMAN_OP_DIFFERENCE},
    {"exclusion", PIXMAN_OP_EXCLUSION},
};
constexpr Operator NON_SEPARABLE[] = {
    {"hue", PIXMAN_OP_HSL_HUE},
    {"saturation", PIXMAN_OP_HSL_SATURATION},
    {"color", PIXMAN_OP_HSL_COLOR},
    {"luminosity", PIXMAN_OP_HSL_LUMINOSITY},
};

// The standard mode of that keyword, found through the table's keyword column (not its name,
// since "multiply" is the name of another mode).
const BlendMode* StandardMode(const std::string& keyword) {
    for (const BlendMode& mode : BlendModes()) {
        if (mode.keyword == keyword) return &mode;
    }
    return nullptr;
}

// pixman's composite of opaque source pixels over opaque destination pixels (a8r8g8b8).
std::vector<uint32_t> PixmanComposite(pixman_op_t op, std::vector<uint32_t> source,
                                      std::vector<uint32_t> dest, int width, int height) {
    auto image = [&](std::vector<uint32_t>& bits) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, bits.data(), width * 4);
    };
    pixman_image_t* src = image(source);
    pixman_image_t* dst = image(dest);
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return dest;
}

// Compares the mode with pixman on every pixel pair; reports the largest channel difference
// and how many channels differ by more than one level, with the first few such pixels.
void Compare(const BlendMode& mode, pixman_op_t op, const std::vector<uint32_t>& source,
             const std::vector<uint32_t>& dest, int width, int height) {
    const std::vector<uint32_t> theirs = PixmanComposite(op, source, dest, width, height);
    int worst = 0, over_one = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const uint32_t s = source[i], d = dest[i];
        int out[3];
        mode.function((s >> 16) & 255, (s >> 8) & 255, s & 255, (d >> 16) & 255, (d >> 8) & 255,
                      d & 255, out[0], out[1], out[2]);
        for (int c = 0; c < 3; ++c) {
            const int their = static_cast<int>(theirs[i] >> (16 - 8 * c)) & 255;
            const int diff = std::abs(out[c] - their);
            worst = std::max(worst, diff);
            if (diff > 1 && ++over_one <= 3) {
                ADD_FAILURE() << "source " << std::hex << s << " dest " << d << std::dec
                              << " channel " << c << ": ours " << out[c] << ", pixman " << their;
            }
        }
    }
    EXPECT_EQ(over_one, 0) << "channels more than one level from pixman";
    testing::Test::RecordProperty(std::string(mode.keyword) + "_largest_difference", worst);
}

TEST(StandardModesTest, SeparableModesMatchPixmanOnEveryChannelPair) {
    // Pixel (s, d) holds source level s over destination level d in red, and bijections of the
    // two in green and blue, so every channel sees all 65,536 pairs.
    std::vector<uint32_t> source(65536), dest(65536);
    for (uint32_t d = 0; d < 256; ++d) {
        for (uint32_t s = 0; s < 256; ++s) {
            source[d * 256 + s] = 0xFF000000u | (s << 16) | ((255 - s) << 8) | (s ^ 0x5Au);
            dest[d * 256 + s] = 0xFF000000u | (d << 16) | ((d ^ 0xA5u) << 8) | (255 - d);
        }
    }
    for (const Operator& op : SEPARABLE) {
        SCOPED_TRACE(op.keyword);
        const BlendMode* mode = StandardMode(op.keyword);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->family, BlendFamily::Standard);
        Compare(*mode, op.op, source, dest, 256, 256);
    }
}

TEST(StandardModesTest, NonSeparableModesMatchPixmanOnRandomColours) {
    constexpr int SIDE = 1024;  // a million random colour pairs
    std::mt19937 random(2024);
    std::vector<uint32_t> source(SIDE * SIDE), dest(SIDE * SIDE);
    for (uint32_t& v : source)
        v = random() | 0xFF000000u;
    for (uint32_t& v : dest)
        v = random() | 0xFF000000u;
    // Greys, primaries and the corners of the cube, where SetSat and ClipColor take their edges.
    const uint32_t corners[] = {0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF,
                                0xFFFF00, 0x00FFFF, 0xFF00FF, 0x010101, 0xFEFEFE, 0x7F8081};
    std::size_t at = 0;
    for (uint32_t s : corners) {
        for (uint32_t d : corners) {
            source[at] = 0xFF000000u | s;
            dest[at++] = 0xFF000000u | d;
        }
    }
    for (const Operator& op : NON_SEPARABLE) {
        SCOPED_TRACE(op.keyword);
        const BlendMode* mode = StandardMode(op.keyword);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->family, BlendFamily::StandardNonSeparable);
        Compare(*mode, op.op, source, dest, SIDE, SIDE);
    }
}

}  // namespace
}  // namespace tocklet
