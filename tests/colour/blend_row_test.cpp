// The row functions against their definition: the bytes BlendPixel (for the layer row,
// BlendLayerPixel) leaves when called on each pixel of the run in turn, for every mode of the
// table and functions outside it, every pixel format, and strengths and flags that take each path
// of the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mode_helpers.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/per_channel_formulas.h"

namespace tocklet {
namespace {

constexpr auto FORMATS = ALL_PIXEL_FORMATS;

// Leaves 0..255 on purpose: the engine mixes such results without masking them, and the rows
// must spill into the neighbouring channels exactly as BlendPixel does.
void OutOfRangeMode(int r1, int g1, int b1, int r2, int, int, int& r, int& g, int& b) {
    r = r1 + r2 + 100;
    g = -g1 - 1;
    b = b1 * 3;
}
// A lawful mode that is not in the table, so the rows call it instead of inlining it.
void OwnMode(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) {
    r = (r1 + g2) / 2;
    g = g1 ^ b2;
    b = b1 > r2 ? b1 : r2;
}

// Strength and flags: the straight case (255, all flags), partial strengths at both ends,
// strengths just above 255 and far above it, none, and channel subsets with and without alpha.
struct Setting {
    int strength, flags;
};
constexpr Setting SETTINGS[] = {{255, -1}, {128, 15},   {1, 15},  {254, 15}, {256, 15},
                                {300, 7},  {70000, 15}, {255, 8}, {200, 5},  {255, 14},
                                {1, 10},   {0, 15},     {255, 0}};

// An alpha that is often 0 or 255 (the engine's early exits and straight cases) and otherwise any.
uint32_t RandomColour(std::mt19937& random) {
    const uint32_t rgb = random() & 0xFFFFFFu;
    switch (random() % 4) {
        case 0:
            return rgb;
        case 1:
            return 0xFF000000u | rgb;
        default:
            return random();
    }
}

struct Row {
    std::shared_ptr<PixelBuffer> buffer;
    int x, y, count;
};

// A buffer of random bytes, 300 pixels wide (more than one run of 256 through ARGB), with a run
// that starts inside it and stops short of its end, so a write outside the run shows.
Row RandomRow(PixelFormat format, std::mt19937& random) {
    auto buffer = PixelBuffer::Create(300, 3, format, 8);
    for (std::size_t i = 0; i < buffer->pitch() * 3; ++i)
        buffer->data()[i] = static_cast<uint8_t>(random());
    return {buffer, 5, 1, 290};
}

// Four channels 0..255 packed as ARGB.
uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Gives the pixels of row `y` alphas in runs of 1 to 40 pixels: opaque, transparent or any, so
// that a layer row meets runs of opaque destination pixels between partly transparent ones. The
// formats without alpha stay opaque.
void MixAlphas(PixelBuffer& buffer, int y, std::mt19937& random) {
    const int step = BytesPerPixel(buffer.format());
    const int offset = buffer.format() == PixelFormat::Alpha8 ? 0 : 3;
    if (step != 4 && buffer.format() != PixelFormat::Alpha8) return;
    for (int x = 0; x < buffer.width();) {
        const int kind = static_cast<int>(random() % 3);
        const int end = std::min(buffer.width(), x + 1 + static_cast<int>(random() % 40));
        for (; x < end; ++x) {
            buffer.PixelAddress(x, y)[offset] = kind == 0   ? 255
                                                : kind == 1 ? 0
                                                            : static_cast<uint8_t>(random());
        }
    }
}

bool SameBytes(const PixelBuffer& a, const PixelBuffer& b) {
    return std::memcmp(a.data(), b.data(), a.pitch() * static_cast<std::size_t>(a.height())) == 0;
}

// Runs every row function against BlendPixel for one blend function, over all formats and
// settings; returns the first difference found, or an empty string.
std::string CompareRows(BlendFunction function, std::mt19937& random) {
    for (const PixelFormat format : FORMATS) {
        for (const Setting& setting : SETTINGS) {
            const BlendState state(function, setting.flags);
            const std::string where = "format " + std::to_string(static_cast<int>(format)) +
                                      " strength " + std::to_string(setting.strength) + " flags " +
                                      std::to_string(setting.flags);
            const Row row = RandomRow(format, random);
            const int n = row.count;

            // Source pixels, given as ARGB and read from a buffer of another format.
            std::vector<uint32_t> colours(n);
            for (uint32_t& c : colours)
                c = RandomColour(random);
            auto expected = PixelBuffer::Create(300, 3, format, 8);
            std::memcpy(expected->data(), row.buffer->data(), row.buffer->pitch() * 3);
            auto actual = PixelBuffer::Create(300, 3, format, 8);
            std::memcpy(actual->data(), row.buffer->data(), row.buffer->pitch() * 3);
            for (int i = 0; i < n; ++i)
                BlendPixel(state, *expected, row.x + i, row.y, colours[i], setting.strength);
            BlendRow(state, colours.data(), *actual, row.x, row.y, n, setting.strength);
            if (!SameBytes(*expected, *actual)) return "pixels, " + where;

            const PixelFormat source_format = FORMATS[random() % 6];
            auto source = PixelBuffer::Create(n + 7, 2, source_format, 1);
            for (std::size_t i = 0; i < source->pitch() * 2; ++i)
                source->data()[i] = static_cast<uint8_t>(random());
            for (int i = 0; i < n; ++i)
                BlendPixel(state, *expected, row.x + i, row.y, source->GetPixel(i + 7, 1),
                           setting.strength);
            BlendRow(state, *source, 7, 1, *actual, row.x, row.y, n, setting.strength);
            if (!SameBytes(*expected, *actual)) return "source buffer, " + where;

            // Layers, over a destination of opaque and partly transparent runs.
            MixAlphas(*expected, row.y, random);
            std::memcpy(actual->data(), expected->data(), expected->pitch() * 3);
            for (int i = 0; i < n; ++i)
                BlendLayerPixel(state, *expected, row.x + i, row.y, source->GetPixel(i + 7, 0),
                                setting.strength);
            BlendLayerRow(state, *source, 7, 0, *actual, row.x, row.y, n, setting.strength);
            if (!SameBytes(*expected, *actual)) return "layer, " + where;

            // One colour over coverage, with each of the steps text drawing uses.
            const uint32_t colour = RandomColour(random);
            std::vector<uint8_t> coverage(4 * static_cast<std::size_t>(n));
            for (uint8_t& c : coverage)
                c = static_cast<uint8_t>(random() % 3 == 0 ? 255 * (random() % 2) : random());
            for (const std::ptrdiff_t step : {0, 1, 4}) {
                for (int i = 0; i < n; ++i) {
                    const uint32_t alpha = std::min<uint32_t>(colour >> 24, coverage[i * step]);
                    BlendPixel(state, *expected, row.x + i, row.y,
                               (alpha << 24) | (colour & 0xFFFFFFu), setting.strength);
                }
                BlendCoverageRow(state, colour, coverage.data(), step, *actual, row.x, row.y, n,
                                 setting.strength);
                if (!SameBytes(*expected, *actual))
                    return "coverage step " + std::to_string(step) + ", " + where;
            }
        }
    }
    return {};
}

TEST(BlendRowTest, EveryModeGivesTheBytesOfBlendPixel) {
    std::mt19937 random(2024);
    for (const BlendMode& mode : BlendModes()) {
        const std::string difference = CompareRows(mode.function, random);
        EXPECT_EQ(difference, "") << mode.name;
    }
}

TEST(BlendRowTest, FunctionsOutsideTheTableGiveTheBytesOfBlendPixel) {
    std::mt19937 random(99);
    EXPECT_EQ(CompareRows(OwnMode, random), "") << "a mode of the caller's own";
    EXPECT_EQ(CompareRows(OutOfRangeMode, random), "") << "a mode that breaks the contract";
}

// The mix of every colour channel value s and destination value d by every alpha a, and the alpha
// of every pair of alphas, against the engine's definition with true divisions, in both byte
// orders blended in place: every input the loops of four pixels at a time can meet at strength
// 255. Pixel i of a row has destination channels i, 255 - i, i ^ 0x5A and alpha i; the source
// colour of a row has alpha a and channels s, s ^ 0xA5, 255 - s.
TEST(BlendRowTest, NormalMixesEveryChannelAndAlphaExactly) {
    for (const PixelFormat format : {PixelFormat::RGBA32, PixelFormat::BGRA32}) {
        const BlendState state(BlendNormal, -1);
        auto row = PixelBuffer::Create(256, 1, format);
        std::vector<uint32_t> colours(256);
        std::string failure;
        for (int a = 0; a < 256 && failure.empty(); ++a) {
            for (int s = 0; s < 256 && failure.empty(); ++s) {
                const int source[3] = {s, s ^ 0xA5, 255 - s};
                for (int i = 0; i < 256; ++i) {
                    row->SetPixel(i, 0, Argb(i, i, 255 - i, i ^ 0x5A));
                    colours[i] = Argb(a, source[0], source[1], source[2]);
                }
                BlendRow(state, colours.data(), *row, 0, 0, 256, 255);
                for (int i = 0; i < 256 && failure.empty(); ++i) {
                    const int dest[3] = {i, 255 - i, i ^ 0x5A};
                    int mixed[3];
                    for (int c = 0; c < 3; ++c)
                        mixed[c] = (source[c] * a + dest[c] * (255 - a)) / 255;
                    const uint32_t expected =
                        Argb(255 - (255 - a) * (255 - i) / 255, mixed[0], mixed[1], mixed[2]);
                    if (row->GetPixel(i, 0) != expected) {
                        failure = "format " + std::to_string(static_cast<int>(format)) + " alpha " +
                                  std::to_string(a) + " source " + std::to_string(s) + " pixel " +
                                  std::to_string(i);
                    }
                }
            }
        }
        EXPECT_EQ(failure, "");
    }
}

// The effective alpha of every source alpha at every strength up to 300, against its definition
// min(255, strength * alpha / 255): a white source over a transparent black destination leaves
// that alpha in all four bytes.
TEST(BlendRowTest, StrengthScalesEveryAlphaExactly) {
    const BlendState state(BlendNormal, -1);
    auto row = PixelBuffer::Create(256, 1, PixelFormat::RGBA32);
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = Argb(i, 255, 255, 255);
    for (int strength = 1; strength <= 300; ++strength) {
        std::memset(row->data(), 0, row->pitch());
        BlendRow(state, colours.data(), *row, 0, 0, 256, strength);
        for (int i = 0; i < 256; ++i) {
            const int a = std::min(255, strength * i / 255);
            ASSERT_EQ(row->GetPixel(i, 0), Argb(a, a, a, a))
                << "strength " << strength << " alpha " << i;
        }
    }
}

// Each per-channel mode blended several pixels at a time, on every pair of channel values at alpha
// 255 (where the result is the formula's own), against its formula. Pixel i of a row has
// destination channels i, 255 - i, i ^ 0x5A; the source colour of a row s, s ^ 0xA5, 255 - s.
TEST(BlendRowTest, PerChannelModesGiveTheirFormulaForEveryPair) {
    struct Case {
        const char* name;
        int (*formula)(int s, int d);
    };
    const Case cases[] = {
        {"Normal", blend_detail::normal},    {"Multiply", blend_detail::multiply},
        {"Screen", blend_detail::screen},    {"Darken", blend_detail::darken},
        {"Lighten", blend_detail::lighten},  {"Difference", blend_detail::difference},
        {"Average", blend_detail::average},  {"Add", blend_detail::add},
        {"Subtract", blend_detail::subtract}};
    for (const Case& mode : cases) {
        const BlendState state(Mode(mode.name), -1);
        auto row = PixelBuffer::Create(256, 1, PixelFormat::RGBA32);
        std::vector<uint32_t> colours(256);
        std::string failure;
        for (int s = 0; s < 256 && failure.empty(); ++s) {
            const int source[3] = {s, s ^ 0xA5, 255 - s};
            for (int i = 0; i < 256; ++i) {
                row->SetPixel(i, 0, Argb(0, i, 255 - i, i ^ 0x5A));
                colours[i] = Argb(255, source[0], source[1], source[2]);
            }
            BlendRow(state, colours.data(), *row, 0, 0, 256, 255);
            for (int i = 0; i < 256 && failure.empty(); ++i) {
                const int dest[3] = {i, 255 - i, i ^ 0x5A};
                const uint32_t expected =
                    Argb(255, mode.formula(source[0], dest[0]), mode.formula(source[1], dest[1]),
                         mode.formula(source[2], dest[2]));
                if (row->GetPixel(i, 0) != expected)
                    failure = "source " + std::to_string(s) + " pixel " + std::to_string(i);
            }
        }
        EXPECT_EQ(failure, "") << mode.name;
    }
}

TEST(BlendRowTest, ProcessWideOverloadsUseTheProcessWideSettings) {
    SetBlendFunction(Mode("Screen"), BLEND_RED | BLEND_ALPHA);
    std::mt19937 random(5);
    Row row = RandomRow(PixelFormat::RGBA32, random);
    auto expected = PixelBuffer::Create(300, 3, PixelFormat::RGBA32, 8);
    std::memcpy(expected->data(), row.buffer->data(), row.buffer->pitch() * 3);
    std::vector<uint32_t> colours(row.count);
    for (uint32_t& c : colours)
        c = RandomColour(random);
    for (int i = 0; i < row.count; ++i)
        BlendPixel(*expected, row.x + i, row.y, colours[i], 200);
    for (int i = 0; i < row.count; ++i)
        BlendPixel(*expected, row.x + i, row.y, 0x80FF8000u, 200);
    BlendRow(colours.data(), *row.buffer, row.x, row.y, row.count, 200);
    const uint8_t half = 128;
    BlendCoverageRow(0xFFFF8000u, &half, 0, *row.buffer, row.x, row.y, row.count, 200);
    SetBlendFunction(BlendNormal, -1);
    EXPECT_TRUE(SameBytes(*expected, *row.buffer));
}

}  // namespace
}  // namespace tocklet
