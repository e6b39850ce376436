#include "tocklet/app/caption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/window.h"

namespace tocklet {
namespace {

struct Glyph {
    char code;
    float x, y;
    DrawColour colour;
};

struct GlyphRecorder : Draw2DBackend {
    std::vector<Glyph> glyphs;
    void Clear() override {}
    void Line(float, float, float, float, bool) override {}
    void ImageFrame(const Image&, int frame, float x, float y) override {
        glyphs.push_back({char(frame), x, y, DrawingColour()});
    }
};

class CaptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentFont(nullptr);
        RegisterClockFontResource();
        LoadClockFont();
    }
    void TearDown() override {
        SetDraw2DBackend(nullptr);
        SetCurrentFont(nullptr);
        RegisterClockFontResource();
    }
    std::vector<Glyph> Record(const timestamp& time) {
        GlyphRecorder recorder;
        SetDraw2DBackend(&recorder);
        SetDrawingColour(255, 0, 0);  // whatever the face left behind
        DrawCaption(time);
        SetDraw2DBackend(nullptr);
        return recorder.glyphs;
    }
};

TEST_F(CaptionTest, BuiltInFontIsReadAndBecomesCurrent) {
    ASSERT_NE(ClockFont, nullptr);
    EXPECT_EQ(CurrentFont(), ClockFont);
    EXPECT_EQ(ClockFont->charh, 7);
    EXPECT_EQ(ClockFont->height(), 9);
}

TEST_F(CaptionTest, TimeIsWrittenInWhiteCentredUnderTheDial) {
    // "03:07:09 PM" is 55 pixels wide: it starts 27 pixels left of the centre, so the block
    // spans -27..27 (odd width: half a pixel right of the centre line).
    const std::vector<Glyph> glyphs = Record(timestamp::Create(2026, 12, 15, 15, 7, 9));
    std::string text;
    std::vector<int> xs;
    for (const Glyph& g : glyphs) {
        text += g.code;
        xs.push_back(int(g.x));
        EXPECT_EQ(g.y, 240.0f);
        EXPECT_TRUE(g.colour.r == 255 && g.colour.g == 255 && g.colour.b == 255);
    }
    EXPECT_EQ(text, "03:07:09 PM");
    EXPECT_EQ(xs, (std::vector<int>{-27, -21, -15, -13, -7, -1, 1, 7, 13, 17, 23}));
}

TEST_F(CaptionTest, EvenWidthStartsHalfTheWidthLeft) {
    ClockFont = std::make_shared<Font>(*ClockFont);
    ClockFont->charw['M'] = 6;  // 56 pixels in all
    const std::vector<Glyph> glyphs = Record(timestamp::Create(2026, 1, 1, 0, 0, 0));
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.front().x, -28.0f);
    EXPECT_EQ(glyphs.back().code, 'M');
}

TEST_F(CaptionTest, UnreadableBuiltInFontIsAnErrorSayingSo) {
    static const uint8_t broken[] = {'F', 'O', 'N', 'T', 0, 0, 0, 0};
    RegisterResource(std::string(BUILTIN_FONT_RESOURCE), broken);
    try {
        LoadClockFont();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("font_data/mentor.ift"), std::string::npos) << message;
        EXPECT_NE(message.find("Failed to read font"), std::string::npos) << message;
    }
}

// The caption through the OpenGL back end on SDL's offscreen driver.
TEST(CaptionFrameTest, GlyphPixelsLieUnderTheDialCentre) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    OpenWindow(512, 512, 0, 60, 0);
    SetDrawingOrigin(256, 256);
    RegisterClockFontResource();
    LoadClockFont();
    ClearFrame();
    DrawCaption(timestamp::Create(2026, 12, 15, 15, 7, 9));
    const auto frame = ReadFrame();
    CloseWindow();
    SetCurrentFont(nullptr);

    // Every ink pixel of the caption's glyphs shows, and nothing else.
    int ink = 0;
    for (const char c : std::string("03:07:09 PM")) {
        const PixelBuffer& glyph = *ClockFont->image->Frame(c);
        for (int k = 0; k < glyph.height(); ++k) {
            for (int j = 0; j < glyph.width(); ++j)
                ink += glyph.GetPixel(j, k) >> 31;
        }
    }

    int left = 512, right = -1, top = 512, bottom = -1, white = 0;
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 512; ++x) {
            const uint32_t p = frame->GetPixel(x, y) & 0xFFFFFFu;
            if (p == 0) continue;
            ASSERT_EQ(p, 0xFFFFFFu) << x << "," << y;
            ++white;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    // "03:07:09 PM": ink from the 0's left column to the M's right one, rows 0 to 4 of the
    // glyphs, 240 rows below the centre (window row 496).
    EXPECT_EQ(left, 256 - 27);
    EXPECT_EQ(right, 256 + 27);
    EXPECT_EQ(top, 496);
    EXPECT_EQ(bottom, 500);
    EXPECT_EQ(white, ink);
}

}  // namespace
}  // namespace tocklet
