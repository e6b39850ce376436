/*
 * Checks the drawing state and the forwarding of draw calls to whichever back end is installed.
 * The back end is global and set by plain pointer, so the test removes its local recorder before
 * that goes out of scope.
 */
#include "tocklet/platform/draw2d.h"

#include <gtest/gtest.h>

#include "tocklet/platform/image.h"

namespace tocklet {
namespace {

struct Recorder : Draw2DBackend {
    int clears = 0, lines = 0, frames = 0;
    void Clear() override { ++clears; }
    void Line(float, float, float, float, bool) override { ++lines; }
    void ImageFrame(const Image&, int, float, float) override { ++frames; }
};

TEST(Draw2DTest, ColourIsClampedAndScaleStartsAtOne) {
    EXPECT_EQ(DrawingScale().x, 1.0f);
    EXPECT_EQ(DrawingScale().y, 1.0f);
    SetDrawingColour(-4, 128, 300);
    EXPECT_EQ(DrawingColour().r, 0);
    EXPECT_EQ(DrawingColour().g, 128);
    EXPECT_EQ(DrawingColour().b, 255);
}

TEST(Draw2DTest, CallsReachTheInstalledBackEndOnly) {
    auto sheet = PixelBuffer::Create(4, 4, PixelFormat::RGBA32);
    auto image = Image::Cut(*sheet, 2, 2, 2, 4);
    ClearFrame();  // no back end: nothing happens
    Recorder r;
    SetDraw2DBackend(&r);
    ClearFrame();
    DrawLine(0, 0, 1, 1, true);
    // Frame 3 is the last of the four cut from the sheet; 4 and -1 must be dropped before the back
    // end sees them, which leaves a count of one.
    DrawImageFrame(*image, 3, 0, 0);
    DrawImageFrame(*image, 4, 0, 0);  // out of range
    DrawImageFrame(*image, -1, 0, 0);
    SetDraw2DBackend(nullptr);
    DrawLine(0, 0, 1, 1, true);
    EXPECT_EQ(r.clears, 1);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.frames, 1);
}

}  // namespace
}  // namespace tocklet
