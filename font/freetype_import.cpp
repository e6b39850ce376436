#include "tocklet/font/freetype_import.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/stat.h>
#include <unistd.h>

#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BITMAP_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "tocklet/font/freetype_common.h"
#include "tocklet/font/sheet_builder.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw FontImportError(what);
}

// "1 pixel", "12 pixels".
std::string Pixels(long count) {
    return std::to_string(count) + (count == 1 ? " pixel" : " pixels");
}

// Text as a record keeps it: one byte per character, 255 never (it would end the text), and
// nothing that would reach a terminal as a control character.
std::u16string RecordText(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        out += control || c >= 0xFF ? u'?' : c;
    }
    return out;
}

// The first line of `text`, without surrounding blanks.
std::u16string FirstLine(std::u16string text) {
    text = text.substr(0, text.find_first_of(u"\r\n"));
    const auto first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) return {};
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

// The copyright notice: the SFNT name table's copyright entry (Unicode entries first), or a
// BDF/PCF font's COPYRIGHT property. None when the font has neither.
std::optional<std::u16string> Copyright(FT_Face face) {
    std::optional<std::u16string> found;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_COPYRIGHT) {
            continue;
        }
        const bool unicode =
            name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
            (name.platform_id == TT_PLATFORM_MICROSOFT &&
             (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS));
        std::u16string text;
        if (unicode) {
            // UTF-16, big-endian.
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                text += static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]);
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH) {
            // Mac Roman: its ASCII half is ASCII.
            for (FT_UInt k = 0; k < name.string_len; ++k)
                text += name.string[k] < 0x80 ? static_cast<char16_t>(name.string[k]) : u'?';
        } else {
            continue;
        }
        found = text;
        if (unicode) break;
    }
    if (!found) {
        BDF_PropertyRec property;
        if (FT_Get_BDF_Property(face, "COPYRIGHT", &property) == 0 &&
            property.type == BDF_PROPERTY_TYPE_ATOM && property.u.atom) {
            found = BytesToText(property.u.atom);
        }
    }
    if (found) found = FirstLine(*found);
    if (found && found->empty()) found.reset();
    return found;
}

// One rendered glyph: its coverage (alpha 8, white) and where it lies from the pen position
// on the baseline.
struct Rendered {
    std::shared_ptr<PixelBuffer> alpha;  // nullptr when the bitmap is empty
    int left = 0, top = 0;               // FreeType's bitmap_left and bitmap_top
    int32_t advance = 0;
};

// "at 12 pixels the glyph of code 65 in x.ttf needs a cell of at least 1536 by 1790 pixels; a
// font record holds at most 128 by 128".
[[noreturn]] void FailCell(const CellExtent& cell, int code, int size, const std::string& name) {
    Fail("at " + Pixels(size) + " the glyph of code " + std::to_string(code) + " in " + name +
         " needs a cell of at least " + std::to_string(cell.width()) + " by " +
         std::to_string(cell.height()) + " pixels; a font record holds at most " +
         std::to_string(MAX_GLYPH_CELL) + " by " + std::to_string(MAX_GLYPH_CELL));
}

// Loads and renders the glyph of `code`, adding its box to `cell`. The box is checked from the
// glyph's metrics before FreeType draws the bitmap, and from the bitmap itself after, so that
// the first glyph that would take the cell over MAX_GLYPH_CELL is refused before its bitmap is
// allocated. A bitmap glyph (BDF, PCF, an embedded strike) would be copied whole by its load, so
// in a face with bitmap sizes it is first loaded for its metrics alone, and loaded again in full
// once its box is known to fit.
Rendered Render(FT_Library library, FT_Face face, FT_UInt glyph, int code, bool mono,
                CellExtent& cell, int size, const std::string& name) {
    const FT_Int32 flags = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    const auto load = [&](FT_Int32 extra) {
        if (const FT_Error error = FT_Load_Glyph(face, glyph, flags | extra)) {
            Fail("cannot render the glyph of code " + std::to_string(code) + ": " +
                 FreeTypeMessage(error));
        }
    };
    const bool strikes = FT_HAS_FIXED_SIZES(face);
    load(strikes ? FT_LOAD_BITMAP_METRICS_ONLY : 0);
    const FT_GlyphSlot slot = face->glyph;
    if (const CellExtent measured = cell.With(LoadedGlyphBox(slot));
        !measured.Within(MAX_GLYPH_CELL)) {
        FailCell(measured, code, size, name);
    }
    if (strikes && slot->format == FT_GLYPH_FORMAT_BITMAP) load(0);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        if (const FT_Error error =
                FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) {
            Fail("cannot render the glyph of code " + std::to_string(code) + ": " +
                 FreeTypeMessage(error));
        }
    }
    Rendered r;
    // Hinted advances are whole pixels already; rounding covers fonts that are not hinted.
    r.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    r.left = slot->bitmap_left;
    r.top = slot->bitmap_top;
    const GlyphBox drawn = LoadedGlyphBox(slot);
    if (!cell.With(drawn).Within(MAX_GLYPH_CELL)) FailCell(cell.With(drawn), code, size, name);
    cell = cell.With(drawn);

    const int w = static_cast<int>(slot->bitmap.width), h = static_cast<int>(slot->bitmap.rows);
    if (w <= 0 || h <= 0) return r;
    // A BDF glyph with a BBX and no BITMAP section comes back with a size and no pixels. Its
    // font is damaged: which pixels it meant is unknown, and a blank in their place would pass
    // unseen.
    if (!slot->bitmap.buffer) {
        Fail("the glyph of code " + std::to_string(code) + " in " + name + " is " +
             std::to_string(w) + " by " + std::to_string(h) +
             " pixels but has no bitmap data; the font is damaged");
    }
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    const FT_Bitmap* bitmap = &slot->bitmap;
    const int mode = bitmap->pixel_mode;
    if (mode != FT_PIXEL_MODE_MONO && mode != FT_PIXEL_MODE_GRAY) {
        // Two- and four-bit coverage (rare): to one byte per pixel, levels kept.
        if (const FT_Error error = FT_Bitmap_Convert(library, bitmap, &gray, 1)) {
            FT_Bitmap_Done(library, &gray);
            Fail("cannot convert the glyph of code " + std::to_string(code) + ": " +
                 FreeTypeMessage(error));
        }
        bitmap = &gray;
    }
    r.alpha = PixelBuffer::Create(w, h, PixelFormat::Alpha8);
    const int levels = std::max(2, static_cast<int>(bitmap->num_grays));
    // A negative pitch means the rows are stored bottom-up.
    const unsigned char* row = bitmap->buffer;
    if (bitmap->pitch < 0) row -= static_cast<std::ptrdiff_t>(h - 1) * bitmap->pitch;
    for (int k = 0; k < h; ++k, row += bitmap->pitch) {
        uint8_t* out = r.alpha->Row(k);
        for (int j = 0; j < w; ++j) {
            if (bitmap->pixel_mode == FT_PIXEL_MODE_MONO) {
                out[j] = (row[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
            } else if (levels == 256) {
                out[j] = row[j];
            } else {
                out[j] = static_cast<uint8_t>(std::min(row[j], uint8_t(levels - 1)) * 255 /
                                              (levels - 1));
            }
        }
    }
    FT_Bitmap_Done(library, &gray);
    return r;
}

// Refuses, with FontImportError, a size outside 1..MAX_IMPORT_SIZE.
void CheckImportSize(int size) {
    if (size < 1 || size > MAX_IMPORT_SIZE) {
        Fail("the size must be from 1 to " + std::to_string(MAX_IMPORT_SIZE) + " pixels, not " +
             std::to_string(size));
    }
}

// The reason a font file is refused for its length; for a pipe or device (`regular` false), the
// stream limit beside the file limit, in the words the tools use for any input.
std::string FontFileTooLarge(std::string_view label, bool regular) {
    if (regular) {
        return std::string(label) + " is over the limit of " + std::to_string(MAX_FONT_FILE_BYTES) +
               " bytes for a font file";
    }
    return std::string(label) + " is over the limit of " + std::to_string(MAX_FONT_STREAM_BYTES) +
           " bytes for input that is not a regular file (a regular file may have " +
           std::to_string(MAX_FONT_FILE_BYTES) + ")";
}

}  // namespace

FontImport ImportFont(const std::string& path, const FontImportOptions& options) {
    CheckImportSize(options.size);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
    const bool regular = error == 0 && S_ISREG(st.st_mode);
    if (regular && static_cast<uint64_t>(st.st_size) > MAX_FONT_FILE_BYTES) {
        ::close(fd);
        Fail(FontFileTooLarge(path, true));
    }
    // One byte beyond the bound tells a font at the bound from a longer one.
    const std::size_t bound = regular ? MAX_FONT_FILE_BYTES : MAX_FONT_STREAM_BYTES;
    std::string data;
    if (regular) data.reserve(static_cast<std::size_t>(st.st_size) + 1);
    while (error == 0 && data.size() <= bound) {
        char chunk[65536];
        const std::size_t want = std::min(sizeof chunk, bound + 1 - data.size());
        const ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error) Fail("cannot read " + path + ": " + std::strerror(error));
    if (data.size() > bound) Fail(FontFileTooLarge(path, regular));
    return ImportFontData(data, path, options);
}

FontImport ImportFontData(std::string_view data, std::string_view label,
                          const FontImportOptions& options) {
    const std::string name(label);
    CheckImportSize(options.size);
    FreeType ft;
    if (const FT_Error error = FT_Init_FreeType(&ft.library)) {
        Fail(std::string("cannot start FreeType: ") + FreeTypeMessage(error));
    }
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max())) {
        Fail(name + " is too large to be a font");
    }
    if (const FT_Error error =
            FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), options.face_index, &ft.face)) {
        Fail(name + " is not a font FreeType can read (" + FreeTypeMessage(error) + ")");
    }
    FT_Face face = ft.face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        Fail(name + " has no Unicode character map, so its Latin-1 characters cannot be found");
    }
    SetFreeTypeSize(face, options.size, name);

    // The cell: from the pen position, every glyph's columns; from the baseline, the ascender
    // or the tallest glyph above and the descender or the deepest glyph below. The font's own
    // ascender and descender may already be more than a record holds.
    const FT_Size_Metrics& metrics = face->size->metrics;
    const long ascender = std::clamp(static_cast<long>((metrics.ascender + 63) >> 6), 0L, 1L << 30);
    const long descender =
        std::clamp(static_cast<long>((-metrics.descender + 63) >> 6), 0L, 1L << 30);
    const long line_height = static_cast<long>((metrics.height + 32) >> 6);
    CellExtent cell;
    cell.above = ascender;
    cell.below = descender;
    if (!cell.Within(MAX_GLYPH_CELL)) {
        Fail("at " + Pixels(options.size) + " the ascender and descender of " + name +
             " need a cell " + std::to_string(cell.height()) +
             " pixels high; a font record holds at most " + std::to_string(MAX_GLYPH_CELL));
    }

    FontImport result;
    std::array<Rendered, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0) {
            result.missing.push_back(code);
            continue;
        }
        glyphs[code] =
            Render(ft.library, face, index, code, options.mono, cell, options.size, name);
    }
    const long above = cell.above;
    const long origin_x = -cell.leftmost;
    const long cell_w = cell.width();
    const long cell_h = cell.height();

    SheetFont description;
    description.cell_width = static_cast<int>(cell_w);
    description.cell_height = static_cast<int>(cell_h);
    for (int code = 0; code < 256; ++code) {
        const Rendered& g = glyphs[code];
        description.glyphs[code].advance = g.advance;
        if (!g.alpha) continue;
        description.glyphs[code].pixels = g.alpha;
        description.glyphs[code].x = static_cast<int>(origin_x + g.left);
        description.glyphs[code].y = static_cast<int>(above - g.top);
    }
    if (options.name) {
        description.name = RecordText(*options.name);
    } else if (face->family_name && *face->family_name) {
        description.name = RecordText(BytesToText(face->family_name));
    }
    if (options.author) {
        description.author = RecordText(*options.author);
    } else if (const auto copyright = Copyright(face)) {
        description.author = RecordText(*copyright);
    }
    description.base = static_cast<int32_t>(above);
    description.top = static_cast<int32_t>(above - ascender);
    description.vspacing = static_cast<int32_t>(line_height - cell_h);

    result.font = BuildFont(description);
    result.origin_x = static_cast<int>(origin_x);
    return result;
}

}  // namespace tocklet
