// Reads a glyph source (the text form of a font that `tocklet-font build` takes) from arbitrary
// bytes. A bad source must fail with GlyphSourceError and nothing else; a source that was read
// must give a font of 16 by 16 cells within the reader's bounds whose record reads back the same,
// and BuildFontRecord must write exactly that record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tocklet/font/font.h"
#include "tocklet/font/glyph_source.h"

namespace {

bool SameSheet(const tocklet::Font& a, const tocklet::Font& b) {
    const auto pa = a.constructpixmap(), pb = b.constructpixmap();
    if (pa->width() != pb->width() || pa->height() != pb->height()) return false;
    for (int y = 0; y < pa->height(); ++y) {
        for (int x = 0; x < pa->width(); ++x) {
            if (pa->GetPixel(x, y) != pb->GetPixel(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<Font> font;
    try {
        font = ParseGlyphSource(source);
    } catch (const GlyphSourceError&) {
        return 0;  // a source the reader refuses, with its line
    } catch (...) {
        __builtin_trap();  // the reader raised something it does not promise
    }

    // Cells of 1..64 pixels either way; widths of 0..255.
    const int cw = font->image->FrameWidth(), ch = font->image->FrameHeight();
    if (font->image->FrameCount() != 256 || cw < 1 || cw > 64 || ch < 1 || ch > 64) {
        __builtin_trap();
    }
    for (const int32_t w : font->charw) {
        if (w < 0 || w > 255) __builtin_trap();
    }

    // Its record reads back the same, and is what BuildFontRecord writes.
    auto out = std::make_shared<MemoryStream>();
    font->Write(out);
    if (BuildFontRecord(source) != out->data()) __builtin_trap();
    out->Seek(0);
    const auto back = Font::Read(out);
    const bool same = back->name == font->name && back->author == font->author &&
                      back->charh == font->charh && back->maxw == font->maxw &&
                      back->hspacing == font->hspacing && back->vspacing == font->vspacing &&
                      back->charw == font->charw && back->base == (font->base & 0xFFFF) &&
                      back->top == (font->top & 0xFFFF) && SameSheet(*font, *back);
    if (!same) __builtin_trap();
    return 0;
}
