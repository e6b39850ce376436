// Layer stacks: placement by hand-worked grids, masks by hand-worked pixels, and random stacks
// against a reference that blends pixel by pixel with BlendLayerPixel and BlendPixel.
#include "tocklet/colour/compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tocklet/colour/blend_modes.h"

namespace tocklet {
namespace {

struct Rng {
    uint32_t state;
    uint32_t Next() { return state = state * 1664525u + 1013904223u; }
    int Below(int n) { return static_cast<int>((Next() >> 8) % static_cast<uint32_t>(n)); }
};

std::shared_ptr<PixelBuffer> Noise(int width, int height, PixelFormat format, Rng& rng) {
    auto image = PixelBuffer::Create(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixel(x, y, rng.Next());
    return image;
}

// A 3 × 3 base as text, row by row: '.' for a pixel no layer reached, else the letter of the layer
// pixel that landed there ('a' is the layer's pixel (0, 0), 'b' (1, 0), 'c' (0, 1), 'd' (1, 1)).
std::string Grid(const PixelBuffer& base) {
    std::string text;
    for (int y = 0; y < base.height(); ++y) {
        if (y) text += '/';
        for (int x = 0; x < base.width(); ++x) {
            const uint32_t p = base.GetPixel(x, y);
            text += p == 0 ? '.' : static_cast<char>('a' + (p & 255u) - 1);
        }
    }
    return text;
}

// Lays `layer` (pixels numbered 1, 2, ... in its blue channel, opaque) over a transparent 3 × 3
// base with Normal and returns the grid.
std::string Placed(int width, int height, Gravity gravity, int x, int y, bool tile) {
    auto pixels = PixelBuffer::Create(width, height, PixelFormat::RGBA32);
    for (int i = 0; i < width * height; ++i)
        pixels->SetPixel(i % width, i / width, 0xFF000000u | static_cast<uint32_t>(i + 1));
    auto base = PixelBuffer::Create(3, 3, PixelFormat::RGBA32);
    ComposeLayer layer;
    layer.pixels = pixels;
    layer.gravity = gravity;
    layer.x = x;
    layer.y = y;
    layer.tile = tile;
    ComposeLayers(*base, {&layer, 1});
    return Grid(*base);
}

TEST(ComposeTest, EachGravityPlacesByHand) {
    const struct {
        Gravity gravity;
        int x, y;
        const char* grid;
    } cases[] = {
        {Gravity::NorthWest, 0, 0, "a../.../..."}, {Gravity::NorthWest, 1, 2, ".../.../.a."},
        {Gravity::North, 0, 0, ".a./.../..."},     {Gravity::North, 1, 1, ".../..a/..."},
        {Gravity::NorthEast, 0, 0, "..a/.../..."}, {Gravity::NorthEast, 2, 1, ".../a../..."},
        {Gravity::West, 0, 0, ".../a../..."},      {Gravity::West, 1, -1, ".a./.../..."},
        {Gravity::Centre, 0, 0, ".../.a./..."},    {Gravity::Centre, -1, 1, ".../.../a.."},
        {Gravity::East, 0, 0, ".../..a/..."},      {Gravity::East, 1, 1, ".../.../.a."},
        {Gravity::SouthWest, 0, 0, ".../.../a.."}, {Gravity::SouthWest, 2, 1, ".../..a/..."},
        {Gravity::South, 0, 0, ".../.../.a."},     {Gravity::South, -1, 2, "a../.../..."},
        {Gravity::SouthEast, 0, 0, ".../.../..a"}, {Gravity::SouthEast, 1, 1, ".../.a./..."},
        {Gravity::SouthEast, 3, 0, ".../.../..."},  // pushed off the base
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(GravityNames()[static_cast<int>(c.gravity)]) + " " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Placed(1, 1, c.gravity, c.x, c.y, false), c.grid);
    }
}

// A 2 × 2 layer: centring rounds the difference of the sizes down, clipping keeps the part on the
// base, tiling repeats from the placed origin in both directions (also leftwards and upwards).
TEST(ComposeTest, LargerLayersClipCentreAndTileByHand) {
    const struct {
        Gravity gravity;
        int x, y;
        bool tile;
        const char* grid;
    } cases[] = {
        {Gravity::Centre, 0, 0, false, "ab./cd./..."},
        {Gravity::SouthEast, 0, 0, false, ".../.ab/.cd"},
        {Gravity::NorthWest, -1, -1, false, "d../.../..."},
        {Gravity::NorthWest, 0, 0, true, "aba/cdc/aba"},
        {Gravity::NorthWest, 1, 1, true, "dcd/bab/dcd"},
        {Gravity::SouthEast, 0, 0, true, "dcd/bab/dcd"},
        {Gravity::NorthWest, -3, 0, true, "bab/dcd/bab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(GravityNames()[static_cast<int>(c.gravity)]) + " " +
                     std::to_string(c.x) + "," + std::to_string(c.y) + (c.tile ? " tiled" : ""));
        EXPECT_EQ(Placed(2, 2, c.gravity, c.x, c.y, c.tile), c.grid);
    }
    // A 5 × 1 layer centred on 3 columns starts at floor(-2 / 2) = -1.
    EXPECT_EQ(PlaceLayer(Gravity::Centre, 0, 0, 5, 1, 3, 3).x, -1);
    EXPECT_EQ(PlaceLayer(Gravity::Centre, 0, 0, 6, 1, 3, 3).x, -2);
}

TEST(ComposeTest, GravityNames) {
    for (std::size_t i = 0; i < GravityNames().size(); ++i)
        EXPECT_EQ(GravityNamed(GravityNames()[i]), static_cast<Gravity>(i)) << GravityNames()[i];
    EXPECT_EQ(GravityNamed("CENTER"), Gravity::Centre);
    EXPECT_EQ(GravityNamed("South-East"), Gravity::SouthEast);
    EXPECT_EQ(GravityNamed("southeast"), std::nullopt);
    EXPECT_EQ(GravityNamed(""), std::nullopt);
}

// Worked by hand: a layer pixel of alpha 200 under a grey mask of 128 blends with alpha
// round(200 × 128 / 255) = round(100.39) = 100; under an RGBA mask pixel of grey 100 and alpha 51
// the mask value is round(100 × 51 / 255) = 20 and the alpha round(200 × 20 / 255) = round(15.69)
// = 16. Over an opaque black base with Normal the red channel is 250 × alpha / 255, truncated.
TEST(ComposeTest, MaskMultipliesTheAlphaByHand) {
    auto layer = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    layer->SetPixel(0, 0, 0xC8FA0000u);
    layer->SetPixel(1, 0, 0xC8FA0000u);
    auto grey = PixelBuffer::Create(2, 1, PixelFormat::Grey8);
    grey->SetPixel(0, 0, 0xFF808080u);
    grey->SetPixel(1, 0, 0xFF000000u);
    auto rgba = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    rgba->SetPixel(0, 0, 0x33646464u);
    rgba->SetPixel(1, 0, 0x00FFFFFFu);
    EXPECT_EQ(ApplyMask(*layer, *grey)->GetPixel(0, 0), 0x64FA0000u);
    EXPECT_EQ(ApplyMask(*layer, *rgba)->GetPixel(0, 0), 0x10FA0000u);
    for (const auto& mask : {grey, rgba}) {
        auto base = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
        base->SetPixel(0, 0, 0xFF000000u);
        base->SetPixel(1, 0, 0xFF000000u);
        ComposeLayer l;
        l.pixels = layer;
        l.mask = mask;
        ComposeLayers(*base, {&l, 1});
        const uint32_t alpha = mask == grey ? 100 : 16;
        EXPECT_EQ(base->GetPixel(0, 0), 0xFF000000u | (250 * alpha / 255) << 16);
        EXPECT_EQ(base->GetPixel(1, 0), 0xFF000000u) << "a mask value of 0 hides the pixel";
    }
}

TEST(ComposeTest, RefusesBadLayers) {
    auto base = PixelBuffer::Create(4, 4, PixelFormat::RGBA32);
    ComposeLayer layer;
    EXPECT_THROW(ComposeLayers(*base, {&layer, 1}), std::invalid_argument);
    layer.pixels = PixelBuffer::Create(4, 4, PixelFormat::RGBA32);
    layer.mask = PixelBuffer::Create(3, 2, PixelFormat::Grey8);
    try {
        ComposeLayers(*base, {&layer, 1});
        ADD_FAILURE() << "a mask of another size was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the mask is 3 \u00d7 2, not the layer's 4 \u00d7 4");
    }
    layer.mask = nullptr;
    layer.flags = 16;
    EXPECT_THROW(ComposeLayers(*base, {&layer, 1}), std::invalid_argument);
}

// The reference: each layer in turn, pixel by pixel, with the per-pixel functions, the source
// pixel found by the placement and tiling rules and the mask applied by its formula.
void Reference(PixelBuffer& base, const std::vector<ComposeLayer>& layers, bool engine) {
    for (const ComposeLayer& layer : layers) {
        const BlendState state(layer.mode, layer.flags);
        const int w = layer.pixels->width(), h = layer.pixels->height();
        const LayerOrigin o =
            PlaceLayer(layer.gravity, layer.x, layer.y, w, h, base.width(), base.height());
        for (int y = 0; y < base.height(); ++y) {
            for (int x = 0; x < base.width(); ++x) {
                int64_t sx = x - o.x, sy = y - o.y;
                if (layer.tile) {
                    sx = ((sx % w) + w) % w;
                    sy = ((sy % h) + h) % h;
                } else if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                    continue;
                }
                uint32_t colour =
                    layer.pixels->GetPixel(static_cast<int>(sx), static_cast<int>(sy));
                if (layer.mask) {
                    const uint32_t m =
                        layer.mask->GetPixel(static_cast<int>(sx), static_cast<int>(sy));
                    const double value = std::floor(GreyOf(m) * double(m >> 24) / 255 + 0.5);
                    const double alpha = std::floor((colour >> 24) * value / 255 + 0.5);
                    colour = (colour & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
                }
                if (engine) {
                    BlendPixel(state, base, x, y, colour, layer.strength);
                } else {
                    BlendLayerPixel(state, base, x, y, colour, layer.strength);
                }
            }
        }
    }
}

TEST(ComposeTest, RandomStacksEqualLayerAfterLayerPixelByPixel) {
    const PixelFormat formats[] = {PixelFormat::RGBA32, PixelFormat::RGB24, PixelFormat::Grey8,
                                   PixelFormat::BGRA32};
    const auto modes = BlendModes();
    Rng rng{7};
    for (int trial = 0; trial < 40; ++trial) {
        const int width = 1 + rng.Below(70), height = 1 + rng.Below(40);
        const bool engine = trial % 4 == 3;
        auto base =
            Noise(width, height, trial % 2 ? PixelFormat::RGBA32 : PixelFormat::BGRA32, rng);
        std::vector<ComposeLayer> layers(1 + rng.Below(5));
        std::string trace = std::to_string(width) + "x" + std::to_string(height);
        for (ComposeLayer& layer : layers) {
            const int w = 1 + rng.Below(width + 8), h = 1 + rng.Below(height + 8);
            layer.pixels = Noise(w, h, formats[rng.Below(4)], rng);
            layer.mode = modes[rng.Below(static_cast<int>(modes.size()))].function;
            layer.strength = rng.Below(4) == 0 ? 255 : rng.Below(300);
            layer.flags = rng.Below(3) == 0 ? -1 : rng.Below(16);
            layer.gravity = static_cast<Gravity>(rng.Below(9));
            layer.x = rng.Below(width + 10) - 5;
            layer.y = rng.Below(height + 10) - 5;
            layer.tile = rng.Below(4) == 0;
            if (rng.Below(3) == 0) layer.mask = Noise(w, h, formats[rng.Below(4)], rng);
            trace += " [" + std::to_string(w) + "x" + std::to_string(h) + " g" +
                     std::to_string(static_cast<int>(layer.gravity)) + " " +
                     std::to_string(layer.x) + "," + std::to_string(layer.y) +
                     (layer.tile ? " tile" : "") + (layer.mask ? " mask" : "") + "]";
        }
        SCOPED_TRACE(trace + (engine ? " engine" : ""));
        auto want = base->Convert(base->format());
        Reference(*want, layers, engine);
        ComposeOptions options;
        options.engine = engine;
        ComposeLayers(*base, layers, options);
        ASSERT_EQ(std::vector<uint8_t>(base->data(), base->data() + base->pitch() * height),
                  std::vector<uint8_t>(want->data(), want->data() + want->pitch() * height));
    }
}

// The streaming path, rows in and rows out, layers given by rows (but for the tiled ones, which
// are held whole), bases tall enough for several bands and layers above, across and below them:
// the bytes of the whole-image path on the base converted to RGBA 32.
TEST(ComposeTest, StreamedStacksEqualTheWholeImagePath) {
    const PixelFormat formats[] = {PixelFormat::RGBA32, PixelFormat::RGB24, PixelFormat::Grey8};
    const auto modes = BlendModes();
    Rng rng{23};
    for (int trial = 0; trial < 30; ++trial) {
        const int width = 1 + rng.Below(50), height = 1 + rng.Below(90);
        auto base = Noise(width, height, formats[trial % 3], rng);
        std::vector<ComposeLayer> whole(1 + rng.Below(4)), streamed;
        for (ComposeLayer& layer : whole) {
            const int w = 1 + rng.Below(width + 8), h = 1 + rng.Below(height + 30);
            layer.pixels = Noise(w, h, formats[rng.Below(3)], rng);
            layer.mode = modes[rng.Below(static_cast<int>(modes.size()))].function;
            layer.strength = rng.Below(300);
            layer.gravity = static_cast<Gravity>(rng.Below(9));
            layer.x = rng.Below(width + 10) - 5;
            layer.y = rng.Below(height + 40) - 20;
            layer.tile = rng.Below(5) == 0;
            if (rng.Below(3) == 0) layer.mask = Noise(w, h, formats[rng.Below(3)], rng);
            ComposeLayer rows = layer;
            if (!layer.tile) {
                rows.rows = std::make_shared<BufferRowSource>(layer.pixels);
                rows.pixels = nullptr;
                if (layer.mask) rows.mask_rows = std::make_shared<BufferRowSource>(layer.mask);
                rows.mask = nullptr;
            }
            streamed.push_back(rows);
        }
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " trial " +
                     std::to_string(trial));
        ComposeOptions options;
        options.engine = trial % 5 == 4;
        auto want = base->Convert(PixelFormat::RGBA32);
        ComposeLayers(*want, whole, options);
        BufferRowSource source(base);
        BufferRowSink out(width, height, PixelFormat::RGBA32);
        int64_t reported = 0;
        options.progress = [&](int64_t done, int64_t) { reported = done; };
        ComposeLayers(source, streamed, options, out);
        EXPECT_EQ(reported, height);
        ASSERT_EQ(std::vector<uint8_t>(out.pixels()->data(),
                                       out.pixels()->data() + out.pixels()->pitch() * height),
                  std::vector<uint8_t>(want->data(), want->data() + want->pitch() * height));
    }
}

// A base large enough to be spread over threads, reported in groups: the same bytes as without
// progress, the rows done rising to the whole.
TEST(ComposeTest, ProgressReportsRisingRowsAndKeepsTheBytes) {
    Rng rng{11};
    auto base = Noise(1500, 3000, PixelFormat::RGBA32, rng);
    std::vector<ComposeLayer> layers(2);
    layers[0].pixels = Noise(700, 900, PixelFormat::RGBA32, rng);
    layers[0].mode = BlendMultiply;
    layers[0].tile = true;
    layers[1].pixels = Noise(1000, 1000, PixelFormat::RGB24, rng);
    layers[1].gravity = Gravity::Centre;
    layers[1].strength = 100;
    auto plain = base->Convert(PixelFormat::RGBA32);
    ComposeLayers(*plain, layers);
    std::vector<int64_t> done;
    ComposeOptions options;
    options.progress = [&](int64_t rows_done, int64_t rows) {
        EXPECT_EQ(rows, 3000);
        done.push_back(rows_done);
    };
    ComposeLayers(*base, layers, options);
    ASSERT_GT(done.size(), 1u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), 3000);
    EXPECT_EQ(std::vector<uint8_t>(base->data(), base->data() + base->pitch() * 3000),
              std::vector<uint8_t>(plain->data(), plain->data() + plain->pitch() * 3000));
}

}  // namespace
}  // namespace tocklet
