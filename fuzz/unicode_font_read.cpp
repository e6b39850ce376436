// Reads a Unicode font record from arbitrary bytes. A bad record must fail with the reader's or
// the stream's error and nothing else; a font that was read must write a record that reads back
// the same, and convert to a Font when its characters allow it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/font/unicode_font.h"

namespace {

bool SameFont(const tocklet::UnicodeFont& a, const tocklet::UnicodeFont& b) {
    if (a.pages.size() != b.pages.size()) return false;
    for (std::size_t i = 0; i < a.pages.size(); ++i) {
        const auto &pa = *a.pages[i], &pb = *b.pages[i];
        if (pa.width() != pb.width() || pa.height() != pb.height()) return false;
        for (int y = 0; y < pa.height(); ++y) {
            for (int x = 0; x < pa.width(); ++x) {
                if (pa.GetPixel(x, y) != pb.GetPixel(x, y)) return false;
            }
        }
    }
    return a.name == b.name && a.author == b.author && a.size == b.size &&
           a.line_height == b.line_height && a.base == b.base && a.top == b.top &&
           a.descender == b.descender && a.padding == b.padding && a.spacing == b.spacing &&
           a.glyphs == b.glyphs && a.kerning == b.kerning;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::shared_ptr<UnicodeFont> font;
    try {
        // A small pixel bound keeps each run quick; the bound itself is what is tested.
        font = ReadUnicodeFont(in, 1u << 20);
    } catch (const UnicodeFontReadError&) {
        return 0;  // a record the reader refuses
    } catch (const StreamReadError&) {
        return 0;  // a record cut short
    } catch (...) {
        __builtin_trap();  // the reader raised something it does not promise
    }

    auto out = std::make_shared<MemoryStream>();
    WriteUnicodeFont(*font, out);
    out->Seek(0);
    if (!SameFont(*font, *ReadUnicodeFont(out, 1u << 20))) __builtin_trap();

    try {
        const auto converted = ToFont(*font);
        auto target = PixelBuffer::Create(24, 12, PixelFormat::RGBA32);
        converted->line(u"Fuzz \u00e9", -2, 3, 1, target);
    } catch (const UnicodeFontWriteError&) {
        // characters above U+00FF, or a cell too large for a Font
    }
    return 0;
}
