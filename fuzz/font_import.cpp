// Imports arbitrary bytes as a font file through FreeType. Whatever they hold, the import must
// end in a font or in FontImportError, never touch memory it does not own, and never allocate
// more than a record's cells need; a font it made must write a record that reads back. The last
// byte is the size, b giving b + 1 pixels (1 to 256); the bytes before it are the font file, its
// glyphs one-bit when their count is odd.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tocklet/font/freetype_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    if (size == 0) return 0;
    const std::size_t length = size - 1;
    FontImportOptions options;
    options.size = data[length] + 1;
    options.mono = length % 2 == 1;
    FontImport imported;
    try {
        imported = ImportFontData(std::string_view(reinterpret_cast<const char*>(data), length),
                                  "fuzz", options);
    } catch (const FontImportError&) {
        return 0;
    }
    // A record of the largest cells (a 2048 by 2048 sheet) costs some 50 MB to write and read
    // again; with the sanitizer holding freed memory for a while, many such runs in a row would
    // take the fuzzer over its memory budget. Small cells test the same code.
    if (imported.font->image->FrameWidth() > 32 || imported.font->image->FrameHeight() > 32) {
        return 0;
    }
    auto record = std::make_shared<MemoryStream>();
    imported.font->Write(record);
    record->Seek(0);
    const std::shared_ptr<Font> back = Font::Read(record);
    if (back->charw != imported.font->charw || back->charh != imported.font->charh) {
        __builtin_trap();
    }
    return 0;
}
