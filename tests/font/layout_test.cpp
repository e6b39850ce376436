/*
 * Checks how text is cut into lines and how the block is measured. LayoutText runs on the
 * fixture's test font with a table of texts, box limits and scales. Describe turns the lines and
 * the size into short strings, which are compared whole, so an extra or missing line also fails.
 */
#include "tocklet/font/layout.h"

#include <gtest/gtest.h>

#include <optional>

#include "font_fixture.h"

namespace tocklet {
namespace {

using fonttest::Describe;
using fonttest::MakeTestFont;

TEST(IsLineBreakChar, OnlyLineFeedReturnAnd255) {
    // The range goes beyond one byte on purpose. Code 266 (0x10A) is no break here, although the
    // layout table cuts a line at that character: this function does not reduce a code to its low
    // 8 bits.
    for (int code = -1; code < 300; ++code) {
        const int expected = code == 10 || code == 13 || code == 255;
        EXPECT_EQ(IsLineBreakChar(code), expected) << "code " << code;
    }
}

// Widths: 5 for every code except 'x' (4) and 'W' (9); charh 7, vspacing 2, hspacing 1.
struct LayoutCase {
    const char* what;
    std::u16string text;
    std::optional<Vector> box;
    float sx, sy;
    std::string lines;  // text/width/top per line
    // Width, height, then the length of the text. Unscaled, "ab\ncd" gives 11,16,5: 5 + 1 + 5
    // across, 7 + 9 down and 5 characters, the break included. The length stays whole even when a
    // limit cuts the text short.
    std::string size;   // before vspacing comes off
};

TEST(LayoutText, CutsLinesAtBreaksAndLimitsAndMeasuresTheBlock) {
    const auto font = MakeTestFont();
    // In a box, x limits the width, y the height and z the characters, and 0 means no limit. A
    // negative z is no limit either, but a negative x is a limit that no glyph fits. A glyph too
    // wide for an empty line leaves that line empty and is placed on the next, which is why some
    // cases begin with "/0/0".
    const LayoutCase cases[] = {
        {"empty text: one empty line", u"", std::nullopt, 1, 1, "/0/0", "0,7,0"},
        {"one line: widths plus inner spacing", u"abc", std::nullopt, 1, 1, "abc/17/0", "17,7,3"},
        {"line feed", u"ab\ncd", std::nullopt, 1, 1, "ab/11/0 | cd/11/9", "11,16,5"},
        {"CR LF leaves an empty line", u"ab\r\ncd", std::nullopt, 1, 1, "ab/11/0 | /0/9 | cd/11/18",
         "11,25,6"},
        {"low 8 bits 10 break", u"ab\u010Acd", std::nullopt, 1, 1, "ab/11/0 | cd/11/9", "11,16,5"},
        {"code 255 breaks", u"ab\u00FFcd", std::nullopt, 1, 1, "ab/11/0 | cd/11/9", "11,16,5"},
        {"widest line wins", u"a\nWWa\nab", std::nullopt, 1, 1, "a/5/0 | WWa/25/9 | ab/11/18",
         "25,25,8"},
        {"width limit 20: three per line", u"aaaaaaa", Vector{20, 0, 0}, 1, 1,
         "aaa/17/0 | aaa/17/9 | a/5/18", "17,25,7"},
        {"glyph wider than the limit is placed anyway", u"W", Vector{3, 0, 0}, 1, 1, "/0/0 | W/9/9",
         "9,16,1"},
        {"negative width limit: one per line", u"ab", Vector{-1, 0, 0}, 1, 1,
         "/0/0 | a/5/9 | b/5/18", "5,25,2"},
        {"character limit keeps the whole length", u"abcdef", Vector{0, 0, 3}, 1, 1, "abc/17/0",
         "17,7,6"},
        {"zero box is no box", u"ab\ncd", Vector{0, 0, 0}, 1, 1, "ab/11/0 | cd/11/9", "11,16,5"},
        {"negative character limit is none", u"abcd", Vector{0, 0, -2}, 1, 1, "abcd/23/0",
         "23,7,4"},
        {"height limit stops at the break, spacing off twice", u"ab\ncd", Vector{0, 10, 0}, 1, 1,
         "ab/10/0", "10,16,5"},
        {"height limit stops at a width break", u"aaaa", Vector{11, 10, 0}, 1, 1, "aa/10/0",
         "10,16,4"},
        {"height limit that fits", u"ab\ncd", Vector{0, 16, 0}, 1, 1, "ab/11/0 | cd/11/9",
         "11,16,5"},
        {"scale truncates after each character", u"aaa", std::nullopt, 1.1f, 1, "aaa/16/0",
         "16,7,3"},
        {"vertical scale on line steps", u"a\nb", std::nullopt, 1.5f, 2, "a/7/0 | b/7/18",
         "7,32,3"},
        {"line tops truncate after each step", u"a\nb\nc", std::nullopt, 1, 1.5f,
         "a/5/0 | b/5/13 | c/5/26", "5,36,5"},  // steps of 13.5: 13, then 26 (not 27)
        {"character limit beyond the text", u"abc", Vector{0, 0, 10}, 1, 1, "abc/17/0", "17,7,3"},
        {"width limit compares scaled widths", u"aaa", Vector{16, 0, 0}, 1.5f, 1,
         "a/7/0 | a/7/9 | a/7/18", "7,25,3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayout layout = LayoutText(*font, c.text, c.box, c.sx, c.sy);
        EXPECT_EQ(Describe(layout), c.lines);
        EXPECT_EQ(Describe(layout.size), c.size);
    }
}

}  // namespace
}  // namespace tocklet
