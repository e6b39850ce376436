// Reads a BMFont descriptor from arbitrary bytes, every page it names being one small valid PNG.
// A bad descriptor must fail with the reader's error and nothing else; a font that was read must
// be written again in every format without trouble, and read back from its text form with the
// same characters and kerning. (Its glyph rectangles may differ: the padding written around a
// glyph is taken off again only where it is transparent, and this page is not.)
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/font/bmfont.h"

namespace {

// A 16 by 16 page, every page of the descriptor.
std::vector<uint8_t> Page(int w, int h) {
    auto pixels = tocklet::PixelBuffer::Create(w, h, tocklet::PixelFormat::Alpha8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels->SetPixel(x, y, uint32_t((x * 16 + y) & 255) << 24);
    auto out = std::make_shared<tocklet::MemoryStream>();
    tocklet::WritePNG(out, pixels, 1);
    return out->data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    static const std::vector<uint8_t> PAGE = Page(16, 16);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<UnicodeFont> font;
    try {
        font = ReadBMFont(
            text, [](const std::string&, uint64_t) { return PAGE; }, 1u << 20);
    } catch (const UnicodeFontReadError&) {
        return 0;  // a descriptor the reader refuses
    } catch (...) {
        __builtin_trap();  // the reader raised something it does not promise
    }
    for (const FontFormat& format : FontFormats()) {
        try {
            format.write(*font, "fuzz");
        } catch (const UnicodeFontWriteError&) {
            // a font the format cannot hold (characters above U+00FF for .ift, say)
        }
    }
    const FontFiles again = WriteBMFontText(*font, "fuzz");
    const std::string_view written(reinterpret_cast<const char*>(again.main.data()),
                                   again.main.size());
    const auto back = ReadBMFont(
        written, [](const std::string&, uint64_t) { return PAGE; }, 1u << 20);
    if (back->glyphs.size() != font->glyphs.size() || back->kerning != font->kerning) {
        __builtin_trap();
    }
    return 0;
}
