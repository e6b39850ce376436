// The row kernels on each instruction set this machine has, forced one by one: every per-channel
// and standard mode against the mode itself on every (s, d) pair, and the choice of the path.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/blend_row_kernels.h"
#include "tocklet/colour/simd.h"

namespace tocklet {
namespace {

constexpr SimdPath PATHS[] = {SimdPath::Portable, SimdPath::SSE2, SimdPath::AVX2, SimdPath::AVX512};

uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// Restores the path chosen at start when a test ends.
class BlendLanesTest : public ::testing::Test {
  protected:
    void TearDown() override { UseSimdPath(start_); }
    SimdPath start_ = ActiveSimdPath();
};

// At alpha 255 over a transparent destination the blend leaves the mode's own result. Pixel i of a
// row has destination channels i, 255 - i, i ^ 0x5A; the source colour of a row s, s ^ 0xA5,
// 255 - s: over all s each channel meets every (s, d) pair.
TEST_F(BlendLanesTest, EveryPathGivesEachModesResultForEveryPair) {
    for (const SimdPath path : PATHS) {
        if (!UseSimdPath(path)) {
            std::printf("path %s: not on this machine, not tested here\n",
                        std::string(SimdPathName(path)).c_str());
            continue;
        }
        for (const BlendMode& mode : BlendModes()) {
            if (mode.family != BlendFamily::PerChannel && mode.family != BlendFamily::Standard)
                continue;
            const BlendState state(mode.function, -1);
            std::string failure;
            for (const PixelFormat format : {PixelFormat::RGBA32, PixelFormat::BGRA32}) {
                auto row = PixelBuffer::Create(256, 1, format);
                std::vector<uint32_t> colours(256);
                for (int s = 0; s < 256 && failure.empty(); ++s) {
                    for (int i = 0; i < 256; ++i) {
                        row->SetPixel(i, 0, Argb(0, i, 255 - i, i ^ 0x5A));
                        colours[i] = Argb(255, s, s ^ 0xA5, 255 - s);
                    }
                    BlendRow(state, colours.data(), *row, 0, 0, 256, 255);
                    for (int i = 0; i < 256 && failure.empty(); ++i) {
                        int r = 0, g = 0, b = 0;
                        mode.function(s, s ^ 0xA5, 255 - s, i, 255 - i, i ^ 0x5A, r, g, b);
                        if (row->GetPixel(i, 0) != Argb(255, r, g, b)) {
                            failure = "format " + std::to_string(static_cast<int>(format)) +
                                      " source " + std::to_string(s) + " pixel " +
                                      std::to_string(i);
                        }
                    }
                }
            }
            EXPECT_EQ(failure, "") << SimdPathName(path) << " " << mode.name;
        }
    }
}

// Layers over every pair of source and destination alphas: pixel i of a row has source channels
// i, i ^ 0x33, 255 - i and destination channels that move with i and both alphas, so every
// (a, b, s) meets the division of the layer formula with many d. Against BlendLayerARGB, which
// divides, in both byte orders and with and without strength. The division is the same for every
// mode; the modes here cover an exact result and an estimated one. Normal, which composites
// straight between the two rows, is run over every pair of byte orders, and over a run that ends
// inside a block (the pixels after it must stay).
TEST_F(BlendLanesTest, EveryPathCompositesLayersOverEveryPairOfAlphas) {
    for (const SimdPath path : PATHS) {
        if (!UseSimdPath(path)) continue;
        const struct {
            const char* name;
            PixelFormat source_format, format;
            int count;
        } cases[] = {{"Normal", PixelFormat::RGBA32, PixelFormat::RGBA32, 256},
                     {"Normal", PixelFormat::BGRA32, PixelFormat::RGBA32, 253},
                     {"W3CNormal", PixelFormat::RGBA32, PixelFormat::BGRA32, 256},
                     {"Normal", PixelFormat::BGRA32, PixelFormat::BGRA32, 249},
                     {"Multiply", PixelFormat::RGBA32, PixelFormat::BGRA32, 256},
                     {"W3CSoftLight", PixelFormat::RGBA32, PixelFormat::RGBA32, 256}};
        for (const auto& [name, source_format, format, count] : cases) {
            const BlendState state(FindBlendMode(name)->function, -1);
            std::string failure;
            {
                auto source = PixelBuffer::Create(256, 1, source_format);
                auto row = PixelBuffer::Create(256, 1, format);
                for (int a = 0; a < 256 && failure.empty(); ++a) {
                    for (int b = 0; b < 256 && failure.empty(); ++b) {
                        const int strength = (a + b) % 7 == 0 ? 200 : 255;
                        uint32_t before[256];
                        for (int i = 0; i < 256; ++i) {
                            source->SetPixel(i, 0, Argb(a, i, i ^ 0x33, 255 - i));
                            before[i] = Argb(b, (i * 7 + a) & 255, (i * 13 + b) & 255,
                                             (a + b + 3 * i) & 255);
                            row->SetPixel(i, 0, before[i]);
                        }
                        BlendLayerRow(state, *source, 0, 0, *row, 0, 0, count, strength);
                        for (int i = 0; i < 256 && failure.empty(); ++i) {
                            const uint32_t expected =
                                i < count ? BlendLayerARGB(state, source->GetPixel(i, 0), before[i],
                                                           strength, -1)
                                          : before[i];
                            if (row->GetPixel(i, 0) != expected) {
                                failure = "formats " +
                                          std::to_string(static_cast<int>(source_format)) + ", " +
                                          std::to_string(static_cast<int>(format)) + " alphas " +
                                          std::to_string(a) + ", " + std::to_string(b) + " pixel " +
                                          std::to_string(i);
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(failure, "") << SimdPathName(path) << " " << name;
        }
    }
}

// Normal's layer kernel rounds in single precision. Its result must not depend on the rounding
// mode a program set for itself, nor on which lanes of a register are opaque or transparent:
// here every pixel of a row has alphas of its own, (a + i, b + 3 i), so that over all a and b
// each pixel meets every pair, next to pixels with other pairs.
TEST_F(BlendLanesTest, NormalLayersDoNotDependOnTheRoundingModeOrTheNeighbouringLanes) {
    const int old_mode = std::fegetround();
    for (const SimdPath path : PATHS) {
        if (!UseSimdPath(path)) continue;
        for (const int mode : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
            for (const auto& [name, source_format, count] :
                 {std::tuple{"Normal", PixelFormat::RGBA32, 256},
                  std::tuple{"W3CNormal", PixelFormat::BGRA32, 251}}) {
                const BlendState state(FindBlendMode(name)->function, -1);
                auto source = PixelBuffer::Create(256, 1, source_format);
                auto row = PixelBuffer::Create(256, 1, PixelFormat::RGBA32);
                std::string failure;
                for (int a = 0; a < 256 && failure.empty(); ++a) {
                    for (int b = 0; b < 256 && failure.empty(); ++b) {
                        uint32_t before[256];
                        for (int i = 0; i < 256; ++i) {
                            source->SetPixel(i, 0, Argb((a + i) & 255, i, i ^ 0x5A, 255 - i));
                            before[i] = Argb((b + 3 * i) & 255, (i * 7 + a) & 255,
                                             (i * 13 + b) & 255, (a + b + 3 * i) & 255);
                            row->SetPixel(i, 0, before[i]);
                        }
                        std::fesetround(mode);
                        BlendLayerRow(state, *source, 0, 0, *row, 0, 0, count, 255);
                        std::fesetround(old_mode);
                        for (int i = 0; i < 256 && failure.empty(); ++i) {
                            const uint32_t expected =
                                i < count ? BlendLayerARGB(state, source->GetPixel(i, 0), before[i],
                                                           255, -1)
                                          : before[i];
                            if (row->GetPixel(i, 0) != expected) {
                                failure = "a " + std::to_string(a) + ", b " + std::to_string(b) +
                                          ", pixel " + std::to_string(i);
                            }
                        }
                    }
                }
                EXPECT_EQ(failure, "")
                    << SimdPathName(path) << " " << name << " rounding mode " << mode;
                EXPECT_EQ(std::fegetround(), old_mode);
            }
        }
    }
}

TEST_F(BlendLanesTest, PathsAreNamedAndOnlyAvailableOnesAreUsed) {
    EXPECT_TRUE(SimdPathAvailable(SimdPath::Portable));
    for (const SimdPath path : PATHS) {
        EXPECT_EQ(ParseSimdPath(SimdPathName(path)), path);
        EXPECT_EQ(UseSimdPath(path), SimdPathAvailable(path)) << SimdPathName(path);
        if (SimdPathAvailable(path)) {
            EXPECT_EQ(ActiveSimdPath(), path);
        }
    }
    EXPECT_EQ(ParseSimdPath("AVX2"), std::nullopt);
    EXPECT_EQ(ParseSimdPath(""), std::nullopt);
}

// The suite runs once per path with TOCKLET_SIMD naming it (tests/colour/CMakeLists.txt): the
// variable must have chosen it, or the other tests of that run would test the default again.
// The fast loops replace the calling stand-ins wherever tocklet_blend_rows is linked, as here.
TEST(SimdPathTest, TheLinkedLibraryProvidesTheRowLoops) {
    EXPECT_NE(blend_detail::RowKernelsFor(FindBlendMode("Multiply")->function),
              &blend_detail::CALLED_ROW_KERNELS);
    EXPECT_NE(blend_detail::RowKernelsFor(FindBlendMode("PinLight")->function),
              &blend_detail::CALLED_ROW_KERNELS);
}

TEST(SimdPathTest, TheEnvironmentChoosesThePath) {
    const char* name = std::getenv("TOCKLET_SIMD");
    if (!name) GTEST_SKIP() << "TOCKLET_SIMD is not set in this run";
    const std::optional<SimdPath> named = ParseSimdPath(name);
    ASSERT_TRUE(named) << name;
    if (!SimdPathAvailable(*named)) GTEST_SKIP() << name << " is not on this machine";
    EXPECT_EQ(ActiveSimdPath(), *named);
}

}  // namespace
}  // namespace tocklet
