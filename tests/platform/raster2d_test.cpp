// The pixel-buffer rasteriser's bookkeeping: what a clear leaves and what a presenter is told to
// copy. (Its pixels are compared with the OpenGL back end's in tests/app/clock_test.cpp.)
#include "tocklet/platform/raster2d.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace tocklet {
namespace {

using Run = std::tuple<int, int, int>;

std::set<std::pair<int, int>> PixelsOf(RasterCanvas& canvas) {
    std::set<std::pair<int, int>> pixels;
    canvas.Changes([&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            pixels.insert({x, y});
    });
    return pixels;
}

TEST(RasterCanvasTest, ChangesNameWhatWasDrawnAndWhatAClearBlackened) {
    SetDrawingOrigin(0, 0);
    SetDrawingColour(255, 255, 255);
    SetLineWidth(1);
    RasterCanvas canvas(40, 30);
    SetDraw2DBackend(&canvas);
    // At first every pixel counts as changed.
    EXPECT_EQ(PixelsOf(canvas).size(), 40u * 30u);
    EXPECT_TRUE(PixelsOf(canvas).empty());

    DrawLine(5, 7, 20, 7, true);
    const auto drawn = PixelsOf(canvas);
    EXPECT_EQ(drawn.size(), 16u);
    for (int x = 5; x <= 20; ++x)
        EXPECT_TRUE(drawn.count({x, 7})) << x;

    // A clear blackens the line, the next frame draws elsewhere: both are changes.
    ClearFrame();
    DrawLine(3, 20, 3, 25, true);
    const auto next = PixelsOf(canvas);
    EXPECT_EQ(next.size(), 16u + 6u);
    EXPECT_TRUE(next.count({5, 7}) && next.count({3, 22}));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(canvas.Pixels()[y * 40 + x],
                      x == 3 && y >= 20 && y <= 25 ? 0xFFFFFFFFu : 0xFF000000u)
                << x << "," << y;
    SetDraw2DBackend(nullptr);
}

// A canvas drawn over and over without a clear keeps bounded bookkeeping and still clears to
// black.
TEST(RasterCanvasTest, ManyDrawingsWithoutAClearStillClearWhole) {
    SetDrawingOrigin(0, 0);
    SetDrawingColour(0, 255, 0);
    RasterCanvas canvas(16, 16);
    SetDraw2DBackend(&canvas);
    for (int i = 0; i < 2000; ++i)
        DrawLine(0, static_cast<float>(i % 16), 15, static_cast<float>((i * 7) % 16), true);
    ClearFrame();
    for (int i = 0; i < 16 * 16; ++i)
        EXPECT_EQ(canvas.Pixels()[i], 0xFF000000u) << i;
    EXPECT_EQ(PixelsOf(canvas).size(), 256u);
    SetDraw2DBackend(nullptr);
}

}  // namespace
}  // namespace tocklet
