/*
 * Checks the clock's caption at three levels: the wording, the place and colour of each glyph, and
 * the pixels in a finished frame. The fixture's tests install a back end that records glyph draws
 * as data and needs no window, while the last test draws through OpenGL and reads the frame back.
 * They share process-wide state: the current font, ClockFont, the registered font resource and the
 * installed back end. So the font is registered and loaded before a caption is drawn, and whatever
 * a test replaces is put back after it.
 */
#include "tocklet/app/caption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/text.h"
#include "tocklet/platform/window.h"

namespace tocklet {
namespace {

struct Glyph {
    char code;
    float x, y;
    DrawColour colour;
};

// Records each glyph in drawing order. A font's image holds one frame per character code, so the
// frame number is the character. The colour is not an argument of the call, so it is read from the
// drawing state at that moment.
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
    // Runs even when an assertion ended the test early. Registering the font again matters after
    // the test that puts unreadable bytes in its place.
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
        // The recorder lives on this stack frame, so it must be uninstalled before the function
        // returns.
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
    // Digits and P advance 6 pixels, a colon 2, the space 4 and M 5: 36 + 4 + 4 + 6 + 5 = 55. The
    // space is recorded as a glyph too, at 13.
    EXPECT_EQ(xs, (std::vector<int>{-27, -21, -15, -13, -7, -1, 1, 7, 13, 17, 23}));
}

TEST_F(CaptionTest, EvenWidthStartsHalfTheWidthLeft) {
    // Works on a copy, so the width change does not reach the font object that is still current.
    ClockFont = std::make_shared<Font>(*ClockFont);
    ClockFont->charw['M'] = 6;  // 56 pixels in all
    const std::vector<Glyph> glyphs = Record(timestamp::Create(2026, 1, 1, 0, 0, 0));
    ASSERT_FALSE(glyphs.empty());
    EXPECT_EQ(glyphs.front().x, -28.0f);
    EXPECT_EQ(glyphs.back().code, 'M');
}

// The style's fields are the 24-hour form, the seconds and the zone name, which is left out when
// empty. In the 12-hour form hour 15 becomes 03, and midnight stays 00.
TEST(CaptionTextTest, StylesShapeTheTime) {
    const timestamp afternoon = timestamp::Create(2026, 12, 15, 15, 7, 9);
    const timestamp midnight = timestamp::Create(2026, 12, 15, 0, 0, 5);
    const struct {
        timestamp time;
        CaptionStyle style;
        std::u16string text;
    } cases[] = {
        {afternoon, {}, u"03:07:09 PM"},
        {afternoon, {true, true, u""}, u"15:07:09"},
        {afternoon, {false, false, u""}, u"03:07 PM"},
        {afternoon, {true, false, u""}, u"15:07"},
        {afternoon, {true, true, u"JST"}, u"15:07:09 JST"},
        {afternoon, {false, false, u"CET"}, u"03:07 PM CET"},
        {midnight, {true, true, u""}, u"00:00:05"},
        {midnight, {}, u"00:00:05 AM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToUtf8(CaptionText(c.time, c.style)), TextToUtf8(c.text));
    }
}

// The caption at a whole scale: every glyph's place and the block's centring scale with it.
TEST_F(CaptionTest, AScaledCaptionIsCentredAtItsScaledWidth) {
    GlyphRecorder recorder;
    SetDraw2DBackend(&recorder);
    DrawCaption(u"03:07:09 PM", 480, 2);
    SetDraw2DBackend(nullptr);
    ASSERT_EQ(recorder.glyphs.size(), 11u);
    // 55 pixels at scale 1 are 110 at scale 2: the block starts 55 left of the centre.
    std::vector<int> xs;
    for (const Glyph& g : recorder.glyphs) {
        xs.push_back(int(g.x));
        EXPECT_EQ(g.y, 480.0f);
    }
    // The start is half of the scaled width, 110 / 2 = 55, and not twice the unscaled start, which
    // would give 54. Advances double: M begins at -55 + 2 * 50 = 45.
    EXPECT_EQ(xs, (std::vector<int>{-55, -43, -31, -27, -15, -3, 1, 13, 25, 33, 45}));
    EXPECT_EQ(DrawingScale().x, 1.0f);  // the scale is left as it was
}

TEST_F(CaptionTest, ACaptionFontIsReadFromItsFileAndAMissingOneIsAnErrorNamingIt) {
    LoadCaptionFont("builtin");
    ASSERT_NE(ClockFont, nullptr);
    EXPECT_EQ(ClockFont->charh, 7);
    try {
        LoadCaptionFont("/nonexistent/caption.ift");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "cannot read the caption font /nonexistent/caption.ift: cannot open "
                     "/nonexistent/caption.ift: No such file or directory");
    }
}

TEST_F(CaptionTest, UnreadableBuiltInFontIsAnErrorSayingSo) {
    static const uint8_t BROKEN[] = {'F', 'O', 'N', 'T', 0, 0, 0, 0};
    // Takes the place of the font registered under this name, so the load finds the resource but
    // cannot parse it.
    RegisterResource(std::string(BUILTIN_FONT_RESOURCE), BROKEN);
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
    // SDL reads this variable when its video part starts, so it has to be set before the window
    // opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    OpenWindow(512, 512, 0, 60, 0);
    SetDrawingOrigin(256, 256);
    RegisterClockFontResource();
    LoadClockFont();
    ClearFrame();
    DrawCaption(timestamp::Create(2026, 12, 15, 15, 7, 9));
    // Reading must come before CloseWindow, since ReadFrame throws without a window. The returned
    // buffer stays usable afterwards.
    const auto frame = ReadFrame();
    CloseWindow();
    SetCurrentFont(nullptr);

    // Every ink pixel of the caption's glyphs shows, and nothing else.
    int ink = 0;
    for (const char c : std::string("03:07:09 PM")) {
        const PixelBuffer& glyph = *ClockFont->image->Frame(c);
        for (int k = 0; k < glyph.height(); ++k) {
            // The top bit of a pixel value is the high bit of its alpha, so each opaque pixel adds
            // 1 and each transparent one 0.
            for (int j = 0; j < glyph.width(); ++j)
                ink += glyph.GetPixel(j, k) >> 31;
        }
    }

    // The bounds start inverted, so the first white pixel sets all four.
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
    // Equal counts also show that no glyphs overlap, as a shared pixel would be counted once in
    // the frame but twice in ink.
    EXPECT_EQ(white, ink);
}

}  // namespace
}  // namespace tocklet
