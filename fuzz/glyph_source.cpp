// Builds a font from arbitrary text with the glyph-source parser, as tocklet-font build does. A
// malformed source must fail with GlyphSourceError and nothing else; a source that parses must
// give a record that reads back as the same font.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tocklet/font/font.h"
#include "tocklet/font/glyph_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> record;
    try {
        record = BuildFontRecord(source);
    } catch (const GlyphSourceError&) {
        return 0;  // a source the parser refuses
    } catch (...) {
        __builtin_trap();  // the parser raised something it does not promise
    }
    auto in = std::make_shared<MemoryStream>(record);
    const std::shared_ptr<Font> font = Font::Read(in);
    const std::shared_ptr<Font> parsed = ParseGlyphSource(source);
    if (font->name != parsed->name || font->author != parsed->author ||
        font->charw != parsed->charw || font->charh != parsed->charh ||
        font->maxw != parsed->maxw || font->hspacing != parsed->hspacing ||
        font->vspacing != parsed->vspacing ||
        font->image->FrameWidth() != parsed->image->FrameWidth() ||
        font->image->FrameHeight() != parsed->image->FrameHeight()) {
        __builtin_trap();
    }
    return 0;
}
