/*
 * Checks how a Font places, measures and blends text, both on the screen and in pixel buffers.
 * Screen drawing reaches a backend that stores the image frames, and the tests compare that list,
 * turned into a string, with expected positions; buffer drawing gets a target whose pixels are
 * compared with TestGlyphPixel. The backend, scale, current font and blend function are global
 * state, so the fixture installs its backend before a test and resets all four afterwards. The
 * frame list keeps growing within a test unless it is cleared.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "font_fixture.h"
#include "tocklet/colour/blend.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/draw2d.h"

namespace tocklet {
namespace {

using fonttest::Describe;
using fonttest::MakeTestFont;
using fonttest::TestGlyphPixel;

// Records the image frames drawn on the "screen".
class RecordingBackend : public Draw2DBackend {
  public:
    // The frame number equals the character code, since the test font's sheet is cut into 256
    // cells in code order.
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
    void SetUp() override { SetDraw2DBackend(&backend_); }
    // These settings are global and outlive the test. The backend pointer refers to a member of
    // this fixture, so it must be withdrawn before the fixture is destroyed; the others would
    // change what the next test draws.
    void TearDown() override {
        SetDraw2DBackend(nullptr);
        SetDrawingScale(1, 1);
        SetCurrentFont(nullptr);
        SetBlendFunction(BlendNormal, -1);
    }
    // Frames in drawing order, such as "a@10,20", joined by spaces. The frame number is turned
    // back into its character, and positions are cut toward zero, so a fraction does not show.
    std::string Drawn() const {
        std::string out;
        for (const auto& f : backend_.frames) {
            if (!out.empty()) out += " ";
            out += std::string(1, char(f.frame)) + "@" + std::to_string(int(f.x)) + "," +
                   std::to_string(int(f.y));
        }
        return out;
    }
    RecordingBackend backend_;
    std::shared_ptr<Font> font_ = MakeTestFont();
};

TEST_F(FontDrawTest, LineDrawsGlyphByGlyphAndReturnsTheWidth) {
    EXPECT_EQ(font_->line(u"ab", 10, 20, 1, nullptr), 11);  // 5 + 1 + 5
    EXPECT_EQ(font_->line(u"W", 0, 0, 1, nullptr), 9);
    EXPECT_EQ(font_->line(u"", 0, 0, 1, nullptr), -1);  // less the trailing spacing
    // The second glyph starts at 10 + 5 + 1 = 16, and the empty line adds no frame.
    EXPECT_EQ(Drawn(), "a@10,20 b@16,20 W@0,0");
    // Characters select the glyph of their low 8 bits.
    backend_.frames.clear();
    font_->line(u"\u0141", 0, 0, 1, nullptr);
    EXPECT_EQ(Drawn(), "A@0,0");
}

TEST_F(FontDrawTest, ScaledAdvancesTruncateAfterEachCharacter) {
    SetDrawingScale(1.5f, 1);
    // Advances of 'x' are (1 + 4) * 1.5 = 7.5: 0, 7, trunc(7 + 7.5) = 14, then 14 + 9 = 23; the
    // width is trunc(23 - 1 * 1.5) = 21.
    EXPECT_EQ(font_->line(u"xxa", 0, 0, 0, nullptr), 21);
    EXPECT_EQ(Drawn(), "x@0,0 x@7,0 a@14,0");
    EXPECT_EQ(font_->line(u"", 0, 0, 0, nullptr), -1);  // trunc(-1.5)
}

TEST_F(FontDrawTest, StaggerSnapsTowardZero) {
    font_->stagger = 4;
    // In steps of 4, 7 becomes 4 and -3 becomes 0. Below, -7 becomes -4, where rounding down would
    // give -8, and 9 becomes 8.
    font_->line(u"a", 7, -3, 1, nullptr);
    font_->line(u"a", -7, 9, 1, nullptr);
    EXPECT_EQ(Drawn(), "a@4,0 a@-4,8");
}

TEST_F(FontDrawTest, AlignmentPlacesEachLine) {
    // W is the box's x when there is a box, else the widest line.
    const struct {
        const char* what;
        std::u16string text;
        int32_t x, align;
        std::optional<Vector> box;
        const char* drawn;
    } cases[] = {
        {"RALIGN without box: lines end at x + the widest (17)", u"aaa\na", 100, Font::RALIGN,
         std::nullopt, "a@100,0 a@106,0 a@112,0 a@112,9"},
        {"CENTER in a box of 100: 50 - 11/2, each half truncated alone", u"ab", 0, Font::CENTER,
         Vector{100, 0, 0}, "a@45,0 b@51,0"},
        {"RALIGN with box x 0: lines end at x", u"aaa\na", 100, Font::RALIGN, Vector{0, 0, 0},
         "a@83,0 a@89,0 a@95,0 a@95,9"},
        {"CENTER with box x 0: centred on x", u"aaa\na", 100, Font::CENTER, Vector{0, 0, 0},
         "a@92,0 a@98,0 a@104,0 a@98,9"},
        {"unknown alignments act as LALIGN", u"a\nab", 3, 7, std::nullopt, "a@3,0 a@3,9 b@9,9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        backend_.frames.clear();
        font_->Draw(c.text, c.x, 0, c.align, c.box, 1, 1, nullptr);
        EXPECT_EQ(Drawn(), c.drawn);
    }
}

TEST_F(FontDrawTest, DrawReturnsTheSizeLessVspacingAndSizeDrawsNothing) {
    // The 0 after the box makes Draw measure without drawing, which the empty frame list below
    // confirms. The height is a full step of 9 for the first line and 7 for the last, less
    // vspacing: 9 + 7 - 2 = 14. The third number is the text's length, line break included.
    EXPECT_EQ(Describe(font_->Draw(u"ab\ncd", 0, 0, 0, std::nullopt, 0, 1, nullptr)), "11,14,5");
    EXPECT_EQ(Describe(font_->Size(u"", std::nullopt)), "0,5,0");
    // The box's z of 2 limits the width to two characters, 5 + 1 + 5, while the length reported is
    // still 3.
    EXPECT_EQ(Describe(font_->Size(u"abc", Vector{0, 0, 2})), "11,5,3");
    EXPECT_TRUE(backend_.frames.empty());
}

TEST_F(FontDrawTest, ScaleStretchesScreenDrawingButNotSize) {
    SetDrawingScale(2, 2);
    EXPECT_EQ(Describe(font_->Size(u"ab\nc", std::nullopt)), "11,14,4");
    // The scale applies to the advances but not to the start: b is at 10 + (5 + 1) * 2 = 22 and
    // the second line at 0 + (7 + 2) * 2 = 18.
    DrawFontText(u"ab\nc", 10.9f, -0.5f, font_);  // positions truncate toward zero
    EXPECT_EQ(Drawn(), "a@10,0 b@22,0 c@10,18");
    // Draw reports the scaled size, less vspacing unscaled: trunc(18 + 7 * 2) - 2.
    EXPECT_EQ(Describe(font_->Draw(u"ab\nc", 0, 0, 0, std::nullopt, 0, 0, nullptr)), "22,30,4");
}

TEST_F(FontDrawTest, FontWithoutSheetMeasuresZeroAndDrawsNothing) {
    Font bare;
    bare.charw.fill(5);
    EXPECT_EQ(Describe(bare.Draw(u"abc", 0, 0, 0, std::nullopt, 1, 1, nullptr)), "0,0,0");
    EXPECT_EQ(bare.line(u"ab", 0, 0, 1, nullptr), 10);  // advances, draws nothing
    EXPECT_TRUE(backend_.frames.empty());
}

TEST_F(FontDrawTest, CurrentFontFallbacks) {
    ::testing::internal::CaptureStdout();
    // With no font given and none current, the text goes to standard output as UTF-8 with a line
    // break. This has to run before SetCurrentFont below.
    EXPECT_EQ(DrawFontText(u"no font \u00e9", 0, 0, nullptr), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no font \xc3\xa9\n");
    EXPECT_EQ(FontTextWidth(u"abc", nullptr), 0);

    SetCurrentFont(font_);
    EXPECT_EQ(FontTextWidth(u"abc", nullptr), 17);
    // An empty text is 0 wide here, although line returns -1 for it.
    EXPECT_EQ(FontTextWidth(u"", nullptr), 0);
    DrawFontText(u"a", 1, 2, nullptr);
    EXPECT_EQ(Drawn(), "a@1,2");
}

// The text must reach standard output even when the process ends without flushing its streams.
TEST_F(FontDrawTest, TextWithoutFontIsFlushedAtOnce) {
    // The child's standard output is replaced by the pipe, and the child leaves through _exit,
    // which does not flush stream buffers. So the parent receives only what DrawFontText itself
    // has flushed.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);  // nothing of ours pending in the child's copy of the buffers
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        SetCurrentFont(nullptr);
        DrawFontText(u"flushed", 0, 0, nullptr);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so read returns 0 once the child is gone; with that
    // end open the loop would never finish.
    std::string out;
    char buf[64];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out, "flushed\n");
}

// Into a pixel buffer: every glyph pixel inside the target is blended, nothing else is touched.
TEST_F(FontDrawTest, DrawingIntoABufferClipsToTheBuffer) {
    constexpr uint32_t BACKGROUND = 0xFF0000FF;
    // A glyph of 8 by 7 into a 10 by 10 buffer.
    const struct {
        const char* what;
        int32_t x, y;
    } cases[] = {
        {"left and bottom edges: glyph columns 0-2 and rows 2-6 fall outside", -3, 8},
        {"top and right edges: glyph rows 0-2 and columns 6-7 fall outside", 4, -3},
        {"inside", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = PixelBuffer::Create(10, 10, PixelFormat::RGBA32);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x)
                target->SetPixel(x, y, BACKGROUND);
        }
        font_->line(u"a", c.x, c.y, 1, target);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // From target position to glyph position: with the glyph at (-3, 8), target pixel
                // (0, 8) shows glyph pixel (3, 0), which is 0xFF610300.
                const int j = x - c.x, k = y - c.y;
                // Column 0 of the glyph is transparent: blended, it leaves the background.
                const bool glyph = j >= 1 && j < 8 && k >= 0 && k < 7;
                ASSERT_EQ(target->GetPixel(x, y), glyph ? TestGlyphPixel('a', j, k) : BACKGROUND)
                    << x << "," << y;
            }
        }
    }
}

TEST_F(FontDrawTest, OverrideColourBlendsWithTheSmallerAlpha) {
    auto target = PixelBuffer::Create(8, 7, PixelFormat::RGBA32);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 8; ++x)
            target->SetPixel(x, y, 0xFF0000FF);
    }
    font_->setpixcolor(0x80FF0000);
    font_->Draw(u"a", 0, 0, 0, std::nullopt, 1, 1, target);
    // Column 0 of the glyph has alpha 0: blended with alpha 0, so unchanged. The rest is red at
    // alpha 128 over opaque blue.
    EXPECT_EQ(target->GetPixel(0, 3), 0xFF0000FFu);
    // The smaller of 128 and 255 is 128, so red is 255 * 128 / 255 = 0x80 and the blue left over
    // is 255 * 127 / 255 = 0x7F.
    EXPECT_EQ(target->GetPixel(1, 3), 0xFF80007Fu);
    EXPECT_EQ(target->GetPixel(7, 6), 0xFF80007Fu);
}

// Ignores its second colour, so the result depends on the glyph's channels alone.
void Invert(int r1, int g1, int b1, int, int, int, int& r, int& g, int& b) {
    r = 255 - r1, g = 255 - g1, b = 255 - b1;
}

TEST_F(FontDrawTest, BufferDrawingGoesThroughTheCurrentBlendFunction) {
    auto target = PixelBuffer::Create(8, 7, PixelFormat::RGBA32);
    SetBlendFunction(Invert, -1);
    font_->line(u"b", 0, 0, 1, target);
    // Glyph pixel (2, 3) is 0xFF620203, so the result is 0xFF9DFDFC. The function gets no alpha,
    // and the pixel ends up opaque.
    EXPECT_EQ(target->GetPixel(2, 3), 0xFF000000u | (~TestGlyphPixel('b', 2, 3) & 0xFFFFFFu));
}

TEST_F(FontDrawTest, MetricsBeyondTheCellStayInsideTheFrame) {
    // The cell is 8 by 7. Larger metrics are cut to it, smaller ones draw its top left part, and a
    // negative value in either draws nothing.
    const struct {
        int32_t maxw, charh;
        int columns, rows;  // of glyph pixels expected in the target
    } cases[] = {{40, 30, 8, 7}, {3, 2, 3, 2}, {-1, 7, 0, 0}, {8, -5, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "maxw " << c.maxw << " charh " << c.charh);
        font_->maxw = c.maxw;
        font_->charh = c.charh;
        // A new buffer starts as all zeros, which the pixels outside the glyph must keep.
        auto target = PixelBuffer::Create(40, 40, PixelFormat::RGBA32);
        font_->line(u"c", 0, 0, 1, target);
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
