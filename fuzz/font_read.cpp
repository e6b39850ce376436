// Reads a font record from arbitrary bytes. A bad record must fail with the font reader's or the
// stream's error and nothing else; a font that was read must measure and draw text into a small
// buffer without touching memory outside it, whatever its metrics, and survive a write (which
// must not throw) and a second read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tocklet/font/font.h"

namespace {

bool SameFont(const tocklet::Font& a, const tocklet::Font& b) {
    return a.name == b.name && a.author == b.author && a.charh == b.charh && a.maxw == b.maxw &&
           a.hspacing == b.hspacing && a.vspacing == b.vspacing && a.charw == b.charw &&
           (a.base & 0xFFFF) == b.base && (a.top & 0xFFFF) == b.top &&
           a.image->FrameWidth() == b.image->FrameWidth() &&
           a.image->FrameHeight() == b.image->FrameHeight();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::shared_ptr<Font> font;
    try {
        font = Font::Read(in);
    } catch (const FontReadError&) {
        return 0;  // a record the reader refuses
    } catch (const StreamReadError&) {
        return 0;  // a record cut short
    } catch (...) {
        __builtin_trap();  // the reader raised something it does not promise
    }

    // Measuring and drawing with whatever metrics the record holds.
    const std::u16string text = u"Fuzz 12:34\nA\u00ffB";
    (void)font->Size(text, std::nullopt);
    (void)font->Size(text, Vector::Create(data[size / 2] - 64, 9, 0));
    auto target = PixelBuffer::Create(24, 12, PixelFormat::RGBA32);
    font->Draw(text, -3, -2, Font::CENTER, std::nullopt, 1, 1, target);
    font->setpixcolor(0x80FF8000u);
    font->stagger = 3;
    font->line(text, 5, 4, 1, target);

    // A font that was read writes a record that reads back the same.
    auto out = std::make_shared<MemoryStream>();
    font->Write(out);
    out->Seek(0);
    if (!SameFont(*font, *Font::Read(out))) __builtin_trap();
    return 0;
}
