/*
 * Covers the work on a font that needs no drawing: line height, override colour, rebuilding the
 * sheet from its frames, and three orderings. It also keeps the current font in one pointer shared
 * by the whole program, which SetCurrentFont replaces and CurrentFont hands out as a further
 * owner.
 */
#include "tocklet/font/font.h"

#include <algorithm>

#include "tocklet/platform/numeric.h"

namespace tocklet {

namespace {
std::shared_ptr<Font> g_current_font;

int32_t Sign(int v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The size key: every step is rounded to a 32-bit float, and the sum of the widths is divided
// by 255, not 256.
int32_t SizeKey(const Font& f) {
    const float h = static_cast<float>(WrapAdd(f.charh, f.vspacing));
    // Summed unsigned so that huge widths wrap instead of overflowing. With a height of 8,
    // hspacing 1 and widths adding up to 2550, the key is 8 * (1 + 10) = 88.
    uint32_t sum = 0;
    for (const int32_t w : f.charw)
        sum += static_cast<uint32_t>(w);
    float s = static_cast<float>(static_cast<int32_t>(sum)) / 255.0f;
    s = static_cast<float>(f.hspacing) + s;
    return TruncToInt(h * s);
}
}  // namespace

int32_t Font::height() const {
    return WrapAdd(charh, vspacing);
}

int32_t Font::setpixcolor(uint32_t colour) {
    pixrgb = colour;
    usepixrgb = 1;
    return 0;
}

int32_t Font::clearpixcolor() {
    usepixrgb = 0;
    return 0;
}

uint32_t Font::getpixel(uint32_t source, uint32_t colour) {
    // Source 0x80112233 with colour 0xFF445566 gives 0x80445566.
    const uint32_t alpha = std::min(source >> 24, colour >> 24);
    return (alpha << 24) | (colour & 0x00FFFFFFu);
}

std::shared_ptr<PixelBuffer> Font::constructpixmap() const {
    if (!image) return nullptr;
    const int w = image->FrameWidth();
    const int h = image->FrameHeight();
    auto sheet = PixelBuffer::Create(16 * w, 16 * h, PixelFormat::RGBA32, 4);
    // A sheet holds 256 cells; frames beyond them (only a hand-made image has any) have no place.
    const int frames = std::min(image->FrameCount(), 256);
    for (int n = 0; n < frames; ++n) {
        const PixelBuffer& frame = *image->Frame(n);
        // Cut to both sizes: a smaller frame is not read past its edge, and a larger one does not
        // spill into the next cell.
        const int cw = std::min(w, frame.width());
        const int ch = std::min(h, frame.height());
        // Frame 65 lands in column 1, row 4.
        const int x0 = w * (n % 16);
        const int y0 = h * (n / 16);
        for (int k = 0; k < ch; ++k) {
            for (int j = 0; j < cw; ++j)
                sheet->SetPixel(x0 + j, y0 + k, frame.GetPixel(j, k));
        }
    }
    return sheet;
}

int32_t Font::comparesize(const Font& a, const Font& b) {
    const int32_t ka = SizeKey(a), kb = SizeKey(b);
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

int32_t Font::comparename(const Font& a, const Font& b) {
    return Sign(a.name.compare(b.name));
}

int32_t Font::compareauthor(const Font& a, const Font& b) {
    const int32_t c = Sign(a.author.compare(b.author));
    // The result is 1 whichever of two equal authors comes first, so 0 is never returned.
    return c == 0 ? 1 : c;
}

int32_t SetCurrentFont(std::shared_ptr<Font> font) {
    g_current_font = std::move(font);
    return 0;
}

std::shared_ptr<Font> CurrentFont() {
    return g_current_font;
}

}  // namespace tocklet
