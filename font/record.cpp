#include <algorithm>

#include "codec/png.h"
#include "codec/stream_helpers.h"
#include "font/font.h"

namespace tocklet {

namespace {

constexpr uint32_t MAGIC_GONT = 0x746E6F67;  // "gont"
constexpr uint32_t MAGIC_FONT = 0x746E6F66;  // "font", older records without base and top

// Runs one of the image decoders on a record's field. A record cut short keeps the stream's
// own error; anything else that makes the field unreadable is a font that cannot be read.
template <class Decode>
auto DecodeField(Decode decode) {
    try {
        return decode();
    } catch (const StreamReadError&) {
        throw;
    } catch (const std::runtime_error&) {
        throw FontReadError();
    }
}

}  // namespace

int32_t Font::Write(const std::shared_ptr<Stream>& stream) const {
    const std::shared_ptr<PixelBuffer> sheet = constructpixmap();
    if (!sheet) throw FontWriteError("Cannot write a font that has no glyph sheet");
    stream->WriteU32(MAGIC_GONT);
    stream->WriteU16(static_cast<uint16_t>(base));
    stream->WriteU16(static_cast<uint16_t>(top));
    if (!WritePNG(stream, sheet, 9)) throw FontWriteError("Failed to write the glyph sheet");
    WriteInvertedString(stream, name);
    WriteInvertedString(stream, author);
    stream->WriteI32(charh);
    stream->WriteI32(maxw);
    stream->WriteI32(hspacing);
    stream->WriteI32(vspacing);
    stream->WriteU8(0);
    WriteIntArrayPNG(stream, std::vector<int32_t>(charw.begin(), charw.end()));
    return 0;
}

std::shared_ptr<Font> Font::Read(const std::shared_ptr<Stream>& stream) {
    const uint32_t magic = stream->ReadU32();
    if (magic != MAGIC_GONT && magic != MAGIC_FONT) throw FontReadError();
    const bool has_metrics = magic == MAGIC_GONT;
    uint16_t stored_base = 0, stored_top = 0;
    if (has_metrics) {
        stored_base = stream->ReadU16();
        stored_top = stream->ReadU16();
    }

    auto font = std::make_shared<Font>();
    const std::shared_ptr<PixelBuffer> sheet = DecodeField([&] { return ReadPNG(stream); });
    if (!sheet) throw FontReadError();
    font->image = Image::Cut(*sheet, sheet->width() / 16, sheet->height() / 16, 16, 256, 0);
    font->name = ReadInvertedString(stream);
    font->author = ReadInvertedString(stream);
    font->charh = stream->ReadI32();
    font->base = has_metrics ? stored_base : font->charh;
    font->top = has_metrics ? stored_top : 0;
    font->maxw = stream->ReadI32();
    font->hspacing = stream->ReadI32();
    font->vspacing = stream->ReadI32();
    stream->ReadU8();
    const std::vector<int32_t> widths = DecodeField([&] { return ReadIntArrayPNG(stream); });
    if (widths.size() != font->charw.size()) throw FontReadError();
    std::copy(widths.begin(), widths.end(), font->charw.begin());
    return font;
}

std::shared_ptr<Font> ReadFontFile(std::string_view url) {
    const std::shared_ptr<Stream> stream = OpenStream(url, StreamMode::Read);
    if (!stream) return nullptr;
    std::shared_ptr<Font> font;
    try {
        font = Font::Read(stream);
    } catch (...) {
        stream->Close();
        throw;
    }
    stream->Close();
    if (!CurrentFont()) SetCurrentFont(font);
    return font;
}

}  // namespace tocklet
