/*
 * Measures and draws UTF-32 text through one shared walk that applies kerning, advances the pen
 * and starts new lines, so both follow the same positions. The walk hands each character to a
 * callback: measuring ignores it, while drawing blends the glyph's pixels from its page or
 * outlines a replacement box. Positions are 64-bit and each pixel is clipped just before blending,
 * so text may begin or run outside the target.
 */
#include <algorithm>

#include "tocklet/colour/blend.h"
#include "tocklet/font/unicode_font.h"

namespace tocklet {

namespace {

// The replacement box of a character the font lacks: its size and advance.
struct Box {
    int32_t width, height, advance;
};

// From the line's top to the descender, at least 4 rows and at most a page's height.
Box ReplacementBox(const UnicodeFont& font) {
    // With base 12 and descender 3 the box is 15 rows high, 7 wide and advances 9; a sum of 2 is
    // raised to 4 rows, giving width 3 and advance 5.
    const int64_t rows =
        std::clamp<int64_t>(int64_t{font.base} + font.descender, 4, UNICODE_FONT_MAX_PAGE);
    const int32_t height = static_cast<int32_t>(rows), width = std::max(3, height / 2);
    return {width, height, width + 2};
}

// Walks the text line by line: calls glyph(pen_x, line_top, glyph or nullptr, code) for every
// character but '\n', with the pen moved by kerning first; returns the widest line's advance.
template <class Each>
int64_t Walk(const UnicodeFont& font, std::u32string_view text, int64_t x, int64_t y, Each each) {
    const Box box = ReplacementBox(font);
    int64_t pen = x, top = y, widest = 0;
    char32_t previous = 0;
    bool first = true;
    for (const char32_t c : text) {
        if (c == U'\n') {
            widest = std::max(widest, pen - x);
            pen = x;
            top += font.line_height;
            first = true;
            continue;
        }
        // The flag, not a zero `previous`, marks a line's start, so no kerning is applied across a
        // line break. If A advances 10 and the pair A, V kerns by -2, V is placed at 8.
        if (!first) pen += font.Kerning(previous, c);
        const UnicodeGlyph* g = font.Find(c);
        each(pen, top, g, c);
        pen += g ? g->advance : box.advance;
        previous = c;
        first = false;
    }
    // The last line has no '\n' to record its width, so it is compared here.
    return std::max(widest, pen - x);
}

void Blend(PixelBuffer& target, int64_t x, int64_t y, uint32_t argb,
           const std::optional<uint32_t>& colour) {
    // Must come before the casts to int below, which could otherwise bring a far-off position back
    // into the target.
    if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) return;
    if ((argb >> 24) == 0) return;
    BlendPixel(target, static_cast<int>(x), static_cast<int>(y),
               colour ? Font::getpixel(argb, *colour) : argb, 255);
}

}  // namespace

UnicodeTextSize MeasureUnicodeText(const UnicodeFont& font, std::u32string_view text) {
    UnicodeTextSize size;
    const int64_t widest =
        Walk(font, text, 0, 0, [](int64_t, int64_t, const UnicodeGlyph*, char32_t) {});
    // Empty text counts as one line, and a trailing '\n' adds another.
    const int64_t lines = 1 + std::count(text.begin(), text.end(), U'\n');
    // The last line must also cover a descender that reaches below the line height. With line
    // height 16, base 12 and descender 6 it takes 18 rows, so three lines are 2 * 16 + 18 = 50
    // high.
    const int64_t last = std::max(int64_t{font.line_height}, int64_t{font.base} + font.descender);
    const int64_t height = (lines - 1) * font.line_height + last;
    size.width = static_cast<int32_t>(std::clamp<int64_t>(widest, 0, INT32_MAX));
    size.height = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT32_MAX));
    size.chars = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    return size;
}

std::set<char32_t> DrawUnicodeText(const UnicodeFont& font, std::u32string_view text, int32_t x,
                                   int32_t y, PixelBuffer& target, std::optional<uint32_t> colour) {
    std::set<char32_t> boxed;
    const Box box = ReplacementBox(font);
    Walk(font, text, x, y, [&](int64_t pen, int64_t top, const UnicodeGlyph* g, char32_t c) {
        if (!g) {
            boxed.insert(c);
            // One column stays blank on either side: at pen 20 with width 7 the outline covers
            // columns 21 to 27 and the next pen position is 29.
            const int64_t left = pen + 1, right = pen + box.width, bottom = top + box.height - 1;
            for (int64_t i = left; i <= right; ++i) {
                Blend(target, i, top, 0xFFFFFFFFu, colour);
                Blend(target, i, bottom, 0xFFFFFFFFu, colour);
            }
            // The sides leave out the top and bottom rows, whose corners are already drawn;
            // blending them twice would darken or thicken a translucent colour.
            for (int64_t k = top + 1; k < bottom; ++k) {
                Blend(target, left, k, 0xFFFFFFFFu, colour);
                Blend(target, right, k, 0xFFFFFFFFu, colour);
            }
            return;
        }
        if (g->width <= 0 || g->height <= 0) return;
        // Returning here skips only the pixels; Walk still adds the glyph's advance.
        if (g->page < 0 || static_cast<std::size_t>(g->page) >= font.pages.size()) return;
        const PixelBuffer& page = *font.pages[static_cast<std::size_t>(g->page)];
        if (g->x < 0 || g->y < 0 || int64_t{g->x} + g->width > page.width() ||
            int64_t{g->y} + g->height > page.height()) {
            return;  // a glyph outside its page draws nothing
        }
        // The baseline lies `base` rows below the line's top, and g->top counts upwards from it:
        // line top 100, base 12 and glyph top 9 put the first row at 103.
        const int64_t gx = pen + g->left, gy = top + font.base - int64_t{g->top};
        for (int k = 0; k < g->height; ++k) {
            const int64_t ty = gy + k;
            if (ty < 0 || ty >= target.height()) continue;
            for (int j = 0; j < g->width; ++j)
                Blend(target, gx + j, ty, page.GetPixel(g->x + j, g->y + k), colour);
        }
    });
    return boxed;
}

}  // namespace tocklet
