// tocklet-font's actions on .ift records; the Unicode fonts they are given go on to
// font_unicode.h.
#include "tocklet/tools/font_actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/font/font.h"
#include "tocklet/font/freetype_import.h"
#include "tocklet/font/glyph_source.h"
#include "tocklet/font/layout.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/numeric.h"
#include "tocklet/platform/stream.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_unicode.h"

namespace tocklet::font_tool {

using cli::DataError;
using cli::FileUrl;
using cli::UsageError;

namespace {

std::string Narrow(std::u16string_view text) {
    return TextToUtf8(text);
}

// The largest glyph source build reads. A full one, 256 cells of the largest cell a source may
// declare (GLYPH_SOURCE_MAX_CELL, 64 × 64: 64 rows of 65 bytes each, under a "char" line
// counted as 32 bytes), is about 1 MiB; the bound keeps at least eight times that, room for
// comments and blank lines, while a mistaken argument such as /dev/zero is refused instead of read
// until memory runs out.
constexpr std::size_t MAX_GLYPH_SOURCE = 16 << 20;
constexpr std::size_t FULL_GLYPH_SOURCE =
    256 * (GLYPH_SOURCE_MAX_CELL * (GLYPH_SOURCE_MAX_CELL + 1) + 32);
static_assert(MAX_GLYPH_SOURCE >= 8 * FULL_GLYPH_SOURCE);

}  // namespace

// Reads FONT, refusing a glyph sheet over `max_pixels` before it is decoded. A record refused for
// an image says why after the font reader's own message.
std::shared_ptr<Font> LoadFont(const std::string& which, uint64_t max_pixels) {
    std::shared_ptr<Stream> stream;
    if (which == "builtin") {
        RegisterBuiltinFont();
        stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
    } else {
        stream = OpenFontInput(which);
    }
    std::shared_ptr<Font> font;
    const std::string name = cli::IsStdio(which) ? "standard input" : which;
    try {
        font = Font::Read(stream, max_pixels);
    } catch (const FontReadError& e) {
        const std::string reason = e.reason();
        throw DataError(name + ": " + e.what() + (reason.empty() ? "" : " (" + reason + ")"));
    } catch (const FontCutShortError& e) {
        throw DataError(name + ": " + e.what() + " (the record ends inside its " + e.field() + ")");
    } catch (const DataError&) {
        throw;  // standard input could not be read: the reason as it is
    } catch (const std::exception& e) {
        throw DataError(name + ": " + e.what());
    }
    stream->Close();
    return font;
}

namespace {

// Writes `bytes` to `path` whole or not at all (the platform's file writer).
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    try {
        WriteFileWhole(FileUrl(path), bytes);
    } catch (const FileWriteError& e) {
        throw cli::FileError("write", path, e.error_number());
    }
}

// The whole of a glyph source, which must be text: a NUL byte means a binary file was given.
std::string ReadTextFile(const std::string& path) {
    const std::vector<uint8_t> bytes = cli::ReadInput(path, MAX_GLYPH_SOURCE);
    const auto nul = std::find(bytes.begin(), bytes.end(), 0);
    if (nul != bytes.end()) {
        throw DataError((cli::IsStdio(path) ? "standard input" : path) +
                        " is not a text file (a NUL byte at offset " +
                        std::to_string(nul - bytes.begin()) + ")");
    }
    return {bytes.begin(), bytes.end()};
}

}  // namespace

void Info(const Args& args) {
    if (IsUnicodeFontFile(args.font)) return InfoUnicode(args);
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    std::ostringstream out;
    // The name and author come from the file: a terminal must not obey what they say.
    out << "name      " << cli::Escape(Narrow(font->name)) << "\n";
    out << "author    " << cli::Escape(Narrow(font->author)) << "\n";
    out << "cell      " << font->image->FrameWidth() << " x " << font->image->FrameHeight()
        << " pixels (sheet " << 16 * font->image->FrameWidth() << " x "
        << 16 * font->image->FrameHeight() << ")\n";
    out << "charh     " << font->charh << "\n";
    out << "maxw      " << font->maxw << "\n";
    out << "base      " << font->base << "\n";
    out << "top       " << font->top << "\n";
    out << "hspacing  " << font->hspacing << "\n";
    out << "vspacing  " << font->vspacing << "\n";
    out << "height    " << font->height() << " (charh + vspacing)\n";
    out << "widths    by code, 16 per row:\n";
    for (int row = 0; row < 16; ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "  %3d-%3d ", row * 16, row * 16 + 15);
        out << label;
        for (int col = 0; col < 16; ++col) {
            char cell[16];
            std::snprintf(cell, sizeof cell, " %3d", font->charw[row * 16 + col]);
            out << cell;
        }
        out << "\n";
    }
    cli::WriteText(out.str());
}

namespace {

// One line on standard error that does not change the exit status.
void Warn(const std::string& message) {
    std::cerr << "tocklet-font: warning: " << cli::Escape(message) << "\n";
}

// A font draws each character with the glyph of its low 8 bits, so a character above U+00FF
// comes out as some unrelated Latin-1 glyph. Warns once, naming the first such character (as a
// code point, a surrogate pair counting as one character) and its position from 1; with
// `strict` that is an error instead.
void CheckTextFits(std::u16string_view text, bool strict) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++position;
        uint32_t c = text[i];
        if (c <= 0xFF) continue;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
        }
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        const std::string message =
            std::string(
                "the text has characters above U+00FF, which a font of 256 codes cannot "
                "draw") +
            (strict ? "" : ", drawn as boxes") + "; the first is " + code + ", character " +
            std::to_string(position);
        if (strict) throw DataError(message);
        Warn(message);
        return;
    }
}

// `text` with each character above U+00FF (a surrogate pair counting as one) made the one code
// unit U+FFFD, which LayoutTextWithBoxes lays out as a replacement box; nullopt when the text has
// none, so that it takes the font's own path unchanged.
std::optional<std::u16string> OneUnitPerBox(std::u16string_view text) {
    if (std::none_of(text.begin(), text.end(), [](char16_t u) { return u > 0xFF; }))
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            ++i;
        }
        out += u > 0xFF ? u'\uFFFD' : u;
    }
    return out;
}

// The replacement box of a font of 256 codes: an outline half as wide as the cell is high (at
// least 3 columns) after one clear column, as tall as the cell.
int32_t BoxWidth(const Font& font) {
    return std::max(3, font.charh / 2) + 1;
}

// Font::Size, the characters above U+00FF counted as boxes.
Vector BoxedSize(const Font& font, std::u16string_view boxed, const std::optional<Vector>& box) {
    if (!font.image) return Vector::Create(0, 0, 0);
    Vector size = LayoutTextWithBoxes(font, boxed, box, 1.0f, 1.0f, BoxWidth(font)).size;
    size.y = WrapSub(size.y, font.vspacing);
    return size;
}

// Font::Draw at scale 1, each unit above 0xFF drawn as the replacement box in `colour`.
void DrawBoxed(const Font& font, std::u16string_view boxed, int32_t x, int32_t y, int32_t align,
               const std::optional<Vector>& box, uint32_t colour,
               const std::shared_ptr<PixelBuffer>& target) {
    if (!font.image) return;
    const int32_t box_w = BoxWidth(font);
    const TextLayout layout = LayoutTextWithBoxes(font, boxed, box, 1.0f, 1.0f, box_w);
    const int32_t width = box ? box->x : layout.size.x;
    for (const lin& ln : layout.lines) {
        int32_t lx = x;
        if (align == Font::RALIGN) {
            lx = WrapSub(WrapAdd(x, width), ln.l);
        } else if (align == Font::CENTER) {
            lx = WrapSub(WrapAdd(x, width / 2), ln.l / 2);
        }
        const int32_t top = WrapAdd(y, ln.y);
        // Runs of Latin-1 are drawn by the font itself; the pen moves as Font::line moves it.
        int32_t pen = 0;
        std::size_t run = 0;
        for (std::size_t i = 0; i <= ln.t.size(); ++i) {
            if (i < ln.t.size() && ln.t[i] <= 0xFF) continue;
            if (i > run) {
                const std::u16string_view part = std::u16string_view(ln.t).substr(run, i - run);
                font.line(part, WrapAdd(lx, pen), top, 1, target);
                for (const char16_t u : part)
                    pen = WrapAdd(pen, WrapAdd(font.hspacing, font.charw[u & 255]));
            }
            run = i + 1;
            if (i == ln.t.size()) break;
            const int64_t left = int64_t{lx} + pen + 1, right = int64_t{lx} + pen + box_w - 1;
            const int64_t bottom = int64_t{top} + font.charh - 1;
            const auto put = [&](int64_t px, int64_t py) {
                if (px < 0 || py < 0 || px >= target->width() || py >= target->height()) return;
                BlendPixel(*target, static_cast<int>(px), static_cast<int>(py), colour, 255);
            };
            for (int64_t px = left; px <= right; ++px) {
                put(px, top);
                put(px, bottom);
            }
            for (int64_t py = int64_t{top} + 1; py < bottom; ++py) {
                put(left, py);
                put(right, py);
            }
            pen = WrapAdd(pen, WrapAdd(font.hspacing, box_w));
        }
    }
}

}  // namespace

void Measure(const Args& args) {
    if (IsUnicodeFontFile(args.font)) return MeasureUnicode(args);
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    const std::u16string chars = Utf8ToText(args.text);
    CheckTextFits(chars, args.strict);
    const std::optional<std::u16string> boxed = OneUnitPerBox(chars);
    const Vector size = boxed ? BoxedSize(*font, *boxed, args.box) : font->Size(chars, args.box);
    cli::WriteText(Narrow(size.ToString()) + "\n");
}

namespace {

// Writes `bytes`, which are `what` ("a PNG image"), to the file `out_path`, or to standard
// output for "-".
void WriteOutput(const std::string& out_path, const std::vector<uint8_t>& bytes,
                 std::string_view what) {
    if (cli::IsStdio(out_path)) {
        cli::WriteStdout(bytes, what);
    } else {
        WriteWholeFile(out_path, bytes);
    }
}

void WritePngOutput(const std::string& out_path, const std::shared_ptr<PixelBuffer>& pixels) {
    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, pixels, 9)) throw DataError("cannot encode the image");
    WriteOutput(out_path, png->data(), "a PNG image");
}

}  // namespace

void Render(const Args& args) {
    if (IsUnicodeFontFile(args.font)) return RenderUnicode(args);
    const RenderSettings& o = args.render;
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    const std::u16string chars = Utf8ToText(args.text);
    CheckTextFits(chars, args.strict);
    const std::optional<std::u16string> boxed = OneUnitPerBox(chars);
    const Vector size = boxed ? BoxedSize(*font, *boxed, args.box) : font->Size(chars, args.box);
    // The measured height stops vspacing rows above the last line's bottom, which cuts off its
    // descenders; the canvas reaches the bottom of the last line's cells (the layout's block
    // height before vspacing is taken off) unless --tight asks for the measured size.
    int32_t text_h = size.y;
    if (!o.tight) {
        text_h = std::max(
            text_h,
            boxed ? LayoutTextWithBoxes(*font, *boxed, args.box, 1.0f, 1.0f, BoxWidth(*font)).size.y
                  : LayoutText(*font, chars, args.box, 1.0f, 1.0f).size.y);
    }
    const int32_t w = o.canvas_w ? *o.canvas_w : std::max(size.x, 1);
    const int32_t h = o.canvas_h ? *o.canvas_h : std::max(text_h, 1);
    CheckCanvas(w, h, false);
    cli::CheckPixels("the canvas", w, h, args.max_pixels);
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    if (o.colour) font->setpixcolor(*o.colour);
    if (o.mode) SetBlendFunction(o.mode->function, -1);
    if (boxed) {
        DrawBoxed(*font, *boxed, o.at_x, o.at_y, o.align, args.box,
                  o.colour ? *o.colour : 0xFFFFFFFFu, pixels);
    } else {
        font->Draw(chars, o.at_x, o.at_y, o.align, args.box, 1, 1, pixels);
    }
    WritePngOutput(args.out, pixels);
}

namespace {

// What a file that exists is, for a message: "a directory", "a character device".
std::string Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Export writes regular files: PATH itself, and its two files, must each be a regular file or a
// new name (a symbolic link counts as what it leads to). A directory or a device is bad usage,
// refused before the font is read.
void CheckExportFiles(const std::string& path) {
    const std::string base = StripExtension(path);
    for (const std::string& name : {path, base + ".png", base + ".dat"}) {
        struct stat st;
        if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        throw UsageError(
            "PATH '" + path + "'" + (name == path ? "" : " would write " + name + ", which") +
            " is " + Kind(st.st_mode) + ": export writes the regular files PATH.png and PATH.dat");
    }
}

}  // namespace

// Export writes both files or neither: a sheet that cannot be written fails the export too.
// PATH is the system's bytes and is used as it is, whether or not it is UTF-8.
void Export(const Args& args) {
    if (IsUnicodeFontFile(args.font)) return ExportUnicode(args);
    CheckExportFiles(args.path);
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    try {
        ExportFontFiles(*font, std::string_view(args.path));
    } catch (const FontWriteError& e) {
        // The library's messages start with a capital, as the font record's own do; a tool's
        // messages do not.
        std::string message = e.what();
        if (!message.empty()) {
            message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
        }
        throw DataError(message);
    }
}

void Build(const Args& args) {
    const std::string& source_path = args.source;
    const std::string& out_path = args.out;
    const std::string source = ReadTextFile(source_path);
    std::vector<uint8_t> record;
    try {
        record = BuildFontRecord(source);
    } catch (const GlyphSourceError& e) {
        throw DataError((cli::IsStdio(source_path) ? "standard input" : source_path) + ": " +
                        e.what());
    }
    WriteOutput(out_path, record, "a font record");
}

namespace {

// Codes as hexadecimal runs: "00-1F, 7F-9F, AD".
std::string HexRuns(const std::vector<int>& codes) {
    std::string out;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t j = i;
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        char run[16];
        if (j == i) {
            std::snprintf(run, sizeof run, "%02X", codes[i]);
        } else {
            std::snprintf(run, sizeof run, "%02X-%02X", codes[i], codes[j]);
        }
        if (!out.empty()) out += ", ";
        out += run;
        i = j + 1;
    }
    return out;
}

}  // namespace

void Import(const Args& args) {
    const std::string& font_path = args.source;
    const std::string& out_path = args.out;
    const ImportSettings& o = args.import;
    if (std::string_view(o.format->name) != "ift") return ImportUnicode(args);
    const std::string label = cli::IsStdio(font_path) ? "standard input" : font_path;
    const std::vector<uint8_t> data =
        cli::ReadInput(font_path, MAX_FONT_FILE_BYTES, MAX_FONT_STREAM_BYTES);
    FontImport imported;
    try {
        imported = ImportFontData(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), label,
            o.options);
    } catch (const FontImportError& e) {
        throw DataError(e.what());
    }
    auto record = std::make_shared<MemoryStream>();
    try {
        imported.font->Write(record);
    } catch (const FontWriteError& e) {
        throw DataError(label + ": " + e.what());
    }
    WriteOutput(out_path, record->data(), "a font record");
    // After the write, so that a failed one is the only line.
    if (!imported.missing.empty()) {
        Warn(label + " has no glyph for " + std::to_string(imported.missing.size()) +
             " of the 256 codes, left blank with advance 0 (hex " + HexRuns(imported.missing) +
             ")");
    }
}

namespace {

// The character map of a font: the 256 glyph cells as the 16 by 16 grid on a dark ground, each
// with its code in hexadecimal above it (in the built-in font) and its advance shaded behind it,
// between one-pixel grid lines. A cell is as wide as the wider of the glyph frame and its label,
// so the glyphs of any font keep their own size and the labels stay at the built-in font's.
std::shared_ptr<PixelBuffer> DrawCharacterMap(const Font& font, uint64_t max_pixels) {
    constexpr uint32_t GROUND = 0xFF1C1C1Cu, ADVANCE = 0xFF2E3A4Au, GRID = 0xFF505050u,
                       LABEL = 0xFFA8A8A8u;
    constexpr int PAD = 2;  // between a cell's grid lines and what it holds
    RegisterBuiltinFont();
    const std::shared_ptr<Font> labels = Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    labels->setpixcolor(LABEL);

    const int frame_w = font.image->FrameWidth(), frame_h = font.image->FrameHeight();
    // Hexadecimal code labels, the widest setting the cells' least width.
    std::array<std::u16string, 256> hex;
    int label_w = 0;
    for (int code = 0; code < 256; ++code) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", code);
        hex[code] = BytesToText(digits);
        label_w = std::max(label_w, labels->Size(hex[code], std::nullopt).x);
    }
    const int label_h = labels->charh + 1;
    const int64_t cell_w = std::max(frame_w, label_w) + 2 * PAD;
    const int64_t cell_h = label_h + frame_h + 2 * PAD;
    const int64_t w = 16 * (cell_w + 1) + 1, h = 16 * (cell_h + 1) + 1;
    if (w > static_cast<int64_t>(PNG_MAX_WIDTH) || h > static_cast<int64_t>(PNG_MAX_HEIGHT)) {
        throw DataError("the character map of " + std::to_string(frame_w) + " by " +
                        std::to_string(frame_h) + " cells would be " + std::to_string(w) + " by " +
                        std::to_string(h) + " pixels, over the PNG limit of " +
                        std::to_string(PNG_MAX_WIDTH));
    }
    cli::CheckPixels("the character map", w, h, max_pixels);
    auto map =
        PixelBuffer::Create(static_cast<int>(w), static_cast<int>(h), PixelFormat::RGBA32, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool line = x % (cell_w + 1) == 0 || y % (cell_h + 1) == 0;
            map->SetPixel(x, y, line ? GRID : GROUND);
        }
    }
    for (int code = 0; code < 256; ++code) {
        const int left = static_cast<int>((code % 16) * (cell_w + 1) + 1 + PAD);
        const int top = static_cast<int>((code / 16) * (cell_h + 1) + 1 + PAD);
        labels->Draw(hex[code], left, top, Font::LALIGN, std::nullopt, 1, 1, map);

        // The glyph's frame at the pen position, over its advance; the ground is opaque, so each
        // pixel is the glyph's colour over it by the glyph's alpha.
        const int gy = top + label_h;
        const int advance = std::clamp(font.charw[code], 0, static_cast<int>(cell_w) - 2 * PAD);
        for (int y = 0; y < frame_h; ++y)
            for (int x = 0; x < advance; ++x)
                map->SetPixel(left + x, gy + y, ADVANCE);
        const PixelBuffer& frame = *font.image->Frame(code);
        for (int y = 0; y < frame_h; ++y) {
            for (int x = 0; x < frame_w; ++x) {
                const uint32_t src = frame.GetPixel(x, y), a = src >> 24;
                if (a == 0) continue;
                const uint32_t dst = map->GetPixel(left + x, gy + y);
                uint32_t out = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                map->SetPixel(left + x, gy + y, out);
            }
        }
    }
    return map;
}

}  // namespace

void Sheet(const Args& args) {
    if (IsUnicodeFontFile(args.font)) return SheetUnicode(args);
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    WritePngOutput(args.out, DrawCharacterMap(*font, args.max_pixels));
}

}  // namespace tocklet::font_tool
