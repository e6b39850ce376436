#include <algorithm>

#include "tocklet/codec/png.h"
#include "tocklet/codec/stream_helpers.h"
#include "tocklet/font/font.h"

namespace tocklet {

namespace {

constexpr uint32_t MAGIC_GONT = 0x746E6F67;  // "gont"
constexpr uint32_t MAGIC_FONT = 0x746E6F66;  // "font", older records without base and top

// The width table's image: 256 entries, written 16 by 16 pixels. Any other shape of 256 pixels
// (32 by 8, 256 by 1) holds them as well and is read row by row; its header may claim no more.
constexpr PNGLimits WIDTH_TABLE_LIMITS{256, 256, 256};

// Runs one of the image decoders on the record's `field`. A record cut short keeps the stream's
// own error; anything else that makes the field unreadable is a font that cannot be read, with
// the codec's reason where it gave one.
template <class Decode>
auto DecodeField(const char* field, Decode decode) {
    try {
        return decode();
    } catch (const StreamReadError&) {
        throw;
    } catch (const CodecError& e) {
        throw FontReadError(std::string(field) + ": " + e.what());
    } catch (const std::runtime_error&) {
        throw FontReadError();
    }
}

}  // namespace

int32_t Font::Write(const std::shared_ptr<Stream>& stream) const {
    // Everything that can refuse the font is checked, and the whole record is assembled in
    // memory, before the first byte reaches the stream: a refusal never leaves part of a record.
    const std::shared_ptr<PixelBuffer> sheet = constructpixmap();
    if (!sheet) throw FontWriteError("Cannot write a font that has no glyph sheet");
    if (sheet->width() < 16 || sheet->height() < 16) {
        throw FontWriteError("Cannot write a font whose glyph cells are empty");
    }
    for (const std::u16string* text : {&name, &author}) {
        // Stored as 0, the record's text terminator: the text would be cut short.
        if (std::any_of(text->begin(), text->end(), [](char16_t c) { return (c & 255) == 255; })) {
            throw FontWriteError(
                "Cannot write a font name or author with a character whose low "
                "8 bits are 255");
        }
    }
    auto record = std::make_shared<MemoryStream>();
    record->WriteU32(MAGIC_GONT);
    record->WriteU16(static_cast<uint16_t>(base));
    record->WriteU16(static_cast<uint16_t>(top));
    if (!WritePNG(record, sheet, 9)) throw FontWriteError("Failed to write the glyph sheet");
    WriteInvertedString(record, name);
    WriteInvertedString(record, author);
    record->WriteI32(charh);
    record->WriteI32(maxw);
    record->WriteI32(hspacing);
    record->WriteI32(vspacing);
    record->WriteU8(0);
    WriteIntArrayPNG(record, std::vector<int32_t>(charw.begin(), charw.end()));
    stream->WriteExact(record->data().data(), record->data().size());
    return 0;
}

std::shared_ptr<Font> Font::Read(const std::shared_ptr<Stream>& stream) {
    return Read(stream, 0);
}

namespace {

// Font::Read's steps, with `field` naming the field being read, for the message of a record cut
// short.
std::shared_ptr<Font> ReadRecord(const std::shared_ptr<Stream>& stream, uint64_t max_sheet_pixels,
                                 const char*& field) {
    field = "magic";
    const uint32_t magic = stream->ReadU32();
    if (magic != MAGIC_GONT && magic != MAGIC_FONT) throw FontReadError();
    const bool has_metrics = magic == MAGIC_GONT;
    uint16_t stored_base = 0, stored_top = 0;
    field = "base and top";
    if (has_metrics) {
        stored_base = stream->ReadU16();
        stored_top = stream->ReadU16();
    }

    auto font = std::make_shared<Font>();
    const PNGLimits sheet_limits{FONT_MAX_SHEET, FONT_MAX_SHEET, max_sheet_pixels};
    CodecError error;
    field = "glyph sheet";
    const std::shared_ptr<PixelBuffer> sheet =
        DecodeField("glyph sheet", [&] { return ReadPNG(stream, sheet_limits, &error); });
    if (!sheet) throw FontReadError(std::string("glyph sheet: ") + error.what());
    // A sheet under 16 pixels either way has empty cells: it holds no glyphs, and its font could
    // never be written again.
    if (sheet->width() < 16 || sheet->height() < 16) throw FontReadError();
    font->image = Image::Cut(*sheet, sheet->width() / 16, sheet->height() / 16, 16, 256, 0);
    // A text cannot be longer than what is left of a file; from a pipe, whose end is unknown, it is
    // held to FONT_MAX_STREAM_TEXT.
    const uint64_t text_bound = stream->Remaining().value_or(FONT_MAX_STREAM_TEXT);
    for (auto [name, text] : {std::pair{"name", &font->name}, {"author", &font->author}}) {
        field = name;
        try {
            *text = ReadInvertedString(stream, text_bound);
        } catch (const CodecError& e) {
            throw FontReadError(std::string(name) + ": " + e.what());
        }
    }
    field = "metrics";
    font->charh = stream->ReadI32();
    font->base = has_metrics ? stored_base : font->charh;
    font->top = has_metrics ? stored_top : 0;
    font->maxw = stream->ReadI32();
    font->hspacing = stream->ReadI32();
    font->vspacing = stream->ReadI32();
    stream->ReadU8();
    field = "width table";
    const std::vector<int32_t> widths =
        DecodeField("width table", [&] { return ReadIntArrayPNG(stream, WIDTH_TABLE_LIMITS); });
    if (widths.size() != font->charw.size()) throw FontReadError();
    std::copy(widths.begin(), widths.end(), font->charw.begin());
    return font;
}

}  // namespace

std::shared_ptr<Font> Font::Read(const std::shared_ptr<Stream>& stream, uint64_t max_sheet_pixels) {
    const char* field = "";
    try {
        return ReadRecord(stream, max_sheet_pixels, field);
    } catch (const StreamReadError&) {
        throw FontCutShortError(field);
    }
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
