#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "colour/blend.h"
#include "font/font.h"
#include "font_fixture.h"
#include "platform/draw2d.h"

namespace tocklet {
namespace {

using fonttest::Describe;
using fonttest::MakeTestFont;
using fonttest::TestGlyphPixel;

// Records the image frames drawn on the "screen".
class RecordingBackend : public Draw2DBackend {
  public:
    struct Frame {
        int frame;
        float x, y;
    };
    std::vector<Frame> frames;
    void Clear() override {}
    void Line(float, float, float, float, bool) override {}
    void ImageFrame(const Image&, int frame, float x, float y) override {
        frames.push_back({frame, x, y});
    }
};

class FontDrawTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDraw2DBackend(&backend); }
    void TearDown() override {
        SetDraw2DBackend(nullptr);
        SetDrawingScale(1, 1);
        SetCurrentFont(nullptr);
        SetBlendFunction(BlendNormal, -1);
    }
    std::string Drawn() const {
        std::string out;
        for (const auto& f : backend.frames) {
            if (!out.empty()) out += " ";
            out += std::string(1, char(f.frame)) + "@" + std::to_string(int(f.x)) + "," +
                   std::to_string(int(f.y));
        }
        return out;
    }
    RecordingBackend backend;
    std::shared_ptr<Font> font = MakeTestFont();
};

TEST_F(FontDrawTest, LineDrawsGlyphByGlyphAndReturnsTheWidth) {
    EXPECT_EQ(font->line(u"ab", 10, 20, 1, nullptr), 11);  // 5 + 1 + 5
    EXPECT_EQ(font->line(u"W", 0, 0, 1, nullptr), 9);
    EXPECT_EQ(font->line(u"", 0, 0, 1, nullptr), -1);  // less the trailing spacing
    EXPECT_EQ(Drawn(), "a@10,20 b@16,20 W@0,0");
    // Characters select the glyph of their low 8 bits.
    backend.frames.clear();
    font->line(u"\u0141", 0, 0, 1, nullptr);
    EXPECT_EQ(Drawn(), "A@0,0");
}

TEST_F(FontDrawTest, StaggerSnapsTowardZero) {
    font->stagger = 4;
    font->line(u"a", 7, -3, 1, nullptr);
    font->line(u"a", -7, 9, 1, nullptr);
    EXPECT_EQ(Drawn(), "a@4,0 a@-4,8");
}

TEST_F(FontDrawTest, AlignmentPlacesEachLine) {
    // Lines "aaa" (17) and "a" (5); no box, so W is the widest line.
    font->Draw(u"aaa\na", 100, 50, Font::RALIGN, std::nullopt, 1, 1, nullptr);
    EXPECT_EQ(Drawn(), "a@100,50 a@106,50 a@112,50 a@112,59");
    backend.frames.clear();
    // CENTER with a box of width 100 and a line of width 11: 50 - 5, each half truncated alone.
    font->Draw(u"ab", 0, 0, Font::CENTER, Vector{100, 0, 0}, 1, 1, nullptr);
    EXPECT_EQ(Drawn(), "a@45,0 b@51,0");
    backend.frames.clear();
    // Unknown alignments act as LALIGN.
    font->Draw(u"a\nab", 3, 0, 7, std::nullopt, 1, 1, nullptr);
    EXPECT_EQ(Drawn(), "a@3,0 a@3,9 b@9,9");
}

TEST_F(FontDrawTest, DrawReturnsTheSizeLessVspacingAndSizeDrawsNothing) {
    EXPECT_EQ(Describe(font->Draw(u"ab\ncd", 0, 0, 0, std::nullopt, 0, 1, nullptr)), "11,14,5");
    EXPECT_EQ(Describe(font->Size(u"", std::nullopt)), "0,5,0");
    EXPECT_EQ(Describe(font->Size(u"abc", Vector{0, 0, 2})), "11,5,3");
    EXPECT_TRUE(backend.frames.empty());
}

TEST_F(FontDrawTest, ScaleStretchesScreenDrawingButNotSize) {
    SetDrawingScale(2, 2);
    EXPECT_EQ(Describe(font->Size(u"ab\nc", std::nullopt)), "11,14,4");
    DrawFontText(u"ab\nc", 10.9f, -0.5f, font);  // positions truncate toward zero
    EXPECT_EQ(Drawn(), "a@10,0 b@22,0 c@10,18");
}

TEST_F(FontDrawTest, FontWithoutSheetMeasuresZeroAndDrawsNothing) {
    Font bare;
    bare.charw.fill(5);
    EXPECT_EQ(Describe(bare.Draw(u"abc", 0, 0, 0, std::nullopt, 1, 1, nullptr)), "0,0,0");
    EXPECT_EQ(bare.line(u"ab", 0, 0, 1, nullptr), 10);  // advances, draws nothing
    EXPECT_TRUE(backend.frames.empty());
}

TEST_F(FontDrawTest, CurrentFontFallbacks) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(DrawFontText(u"no font \u00e9", 0, 0, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no font \xc3\xa9\n");
    EXPECT_EQ(FontTextWidth(u"abc", nullptr), 0);

    SetCurrentFont(font);
    EXPECT_EQ(FontTextWidth(u"abc", nullptr), 17);
    EXPECT_EQ(FontTextWidth(u"", nullptr), 0);
    DrawFontText(u"a", 1, 2, nullptr);
    EXPECT_EQ(Drawn(), "a@1,2");
}

// Into a pixel buffer: every glyph pixel inside the target is blended, nothing else is touched.
TEST_F(FontDrawTest, DrawingIntoABufferClipsToTheBuffer) {
    constexpr uint32_t BACKGROUND = 0xFF0000FF;
    auto target = PixelBuffer::Create(10, 10, PixelFormat::RGBA32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            target->SetPixel(x, y, BACKGROUND);
    }
    // At (-3, 8) glyph columns 0-2 and rows 2-6 fall outside.
    font->line(u"a", -3, 8, 1, target);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x < 8 - 3 && y >= 8;
            const uint32_t expected = inside ? TestGlyphPixel('a', x + 3, y - 8) : BACKGROUND;
            ASSERT_EQ(target->GetPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(FontDrawTest, OverrideColourBlendsWithTheSmallerAlpha) {
    auto target = PixelBuffer::Create(8, 7, PixelFormat::RGBA32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x)
            target->SetPixel(x, y, 0xFF0000FF);
    }
    font->setpixcolor(0x80FF0000);
    font->Draw(u"a", 0, 0, 0, std::nullopt, 1, 1, target);
    // Column 0 of the glyph has alpha 0: blended with alpha 0, so unchanged. The rest is red at
    // alpha 128 over opaque blue.
    EXPECT_EQ(target->GetPixel(0, 3), 0xFF0000FFu);
    EXPECT_EQ(target->GetPixel(1, 3), 0xFF80007Fu);
    EXPECT_EQ(target->GetPixel(7, 6), 0xFF80007Fu);
}

void Invert(int r1, int g1, int b1, int, int, int, int& r, int& g, int& b) {
    r = 255 - r1, g = 255 - g1, b = 255 - b1;
}

TEST_F(FontDrawTest, BufferDrawingGoesThroughTheCurrentBlendFunction) {
    auto target = PixelBuffer::Create(8, 7, PixelFormat::RGBA32);
    SetBlendFunction(Invert, -1);
    font->line(u"b", 0, 0, 1, target);
    EXPECT_EQ(target->GetPixel(2, 3), 0xFF000000u | (~TestGlyphPixel('b', 2, 3) & 0xFFFFFFu));
}

TEST_F(FontDrawTest, MetricsBeyondTheCellStayInsideTheFrame) {
    const struct {
        int32_t maxw, charh;
        int columns, rows;  // of glyph pixels expected in the target
    } cases[] = {{40, 30, 8, 7}, {3, 2, 3, 2}, {-1, 7, 0, 0}, {8, -5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "maxw " << c.maxw << " charh " << c.charh);
        font->maxw = c.maxw;
        font->charh = c.charh;
        auto target = PixelBuffer::Create(40, 40, PixelFormat::RGBA32);
        font->line(u"c", 0, 0, 1, target);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool drawn = x >= 1 && x < c.columns && y < c.rows;  // column 0 is clear
                ASSERT_EQ(target->GetPixel(x, y), drawn ? TestGlyphPixel('c', x, y) : 0u)
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace tocklet
