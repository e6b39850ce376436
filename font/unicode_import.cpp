#include "tocklet/font/unicode_import.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "tocklet/font/freetype_common.h"
#include "tocklet/platform/text.h"

// The rectangle packer, compiled here alone (its functions stay private to this file).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace tocklet {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw FontImportError(what);
}

// One rendered glyph before packing.
struct Rendered {
    char32_t code = 0;
    std::shared_ptr<PixelBuffer> alpha;  // nullptr for a glyph without pixels
    UnicodeGlyph glyph;
};

// Copies FreeType's bitmap into a new alpha 8 buffer; nullptr for an empty one, or one without
// a buffer.
std::shared_ptr<PixelBuffer> CopyBitmap(const FT_Bitmap& bitmap) {
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w <= 0 || h <= 0 || !bitmap.buffer) return nullptr;
    auto alpha = PixelBuffer::Create(w, h, PixelFormat::Alpha8);
    const int levels = std::max(2, static_cast<int>(bitmap.num_grays));
    // A negative pitch means the rows are stored bottom-up.
    const unsigned char* row = bitmap.buffer;
    if (bitmap.pitch < 0) row -= static_cast<std::ptrdiff_t>(h - 1) * bitmap.pitch;
    for (int k = 0; k < h; ++k, row += bitmap.pitch) {
        uint8_t* out = alpha->Row(k);
        for (int j = 0; j < w; ++j) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                out[j] = (row[j >> 3] & (0x80 >> (j & 7))) ? 255 : 0;
            } else if (levels == 256) {
                out[j] = row[j];
            } else {
                out[j] = static_cast<uint8_t>(std::min(row[j], uint8_t(levels - 1)) * 255 /
                                              (levels - 1));
            }
        }
    }
    return alpha;
}

struct PageSettings {
    int width, height, padding, spacing;
};

// "needs W by H pixels with its padding, more than the W by H page", or "" when it fits.
std::string TooLarge(int64_t w, int64_t h, const PageSettings& page) {
    const int64_t rw = w + 2 * page.padding, rh = h + 2 * page.padding;
    if (rw <= page.width && rh <= page.height) return {};
    return "needs " + std::to_string(rw) + " by " + std::to_string(rh) +
           " pixels with its padding, more than the " + std::to_string(page.width) + " by " +
           std::to_string(page.height) + " page";
}

Rendered Render(FT_Library library, FT_Face face, FT_UInt index, char32_t code, bool mono, int size,
                const PageSettings& page) {
    const FT_Int32 target = mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    const std::string which = "glyph " + CodePointName(code);
    if (const FT_Error error = FT_Load_Glyph(face, index, target)) {
        Fail("cannot load " + which + ": " + FreeTypeMessage(error));
    }
    FT_GlyphSlot slot = face->glyph;
    // The glyph's size from its metrics, before anything is rendered: rendering can add a pixel
    // each way at most, which the check after rendering catches.
    const int64_t mw = (int64_t{slot->metrics.width} + 63) >> 6;
    const int64_t mh = (int64_t{slot->metrics.height} + 63) >> 6;
    if (const std::string why = TooLarge(mw, mh, page); !why.empty()) {
        Fail("at " + std::to_string(size) + " pixels " + which + " " + why);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        if (const FT_Error error =
                FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) {
            Fail("cannot render " + which + ": " + FreeTypeMessage(error));
        }
    }
    Rendered r;
    r.code = code;
    // Hinted advances are whole pixels already; rounding covers fonts that are not hinted.
    r.glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    r.glyph.left = slot->bitmap_left;
    r.glyph.top = slot->bitmap_top;

    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_MONO && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY &&
        bitmap->buffer) {
        // Two- and four-bit coverage (rare): to one byte per pixel, levels kept.
        if (const FT_Error error = FT_Bitmap_Convert(library, bitmap, &converted, 1)) {
            Fail("cannot convert " + which + ": " + FreeTypeMessage(error));
        }
        bitmap = &converted;
    }
    if (const std::string why = TooLarge(bitmap->width, bitmap->rows, page); !why.empty()) {
        FT_Bitmap_Done(library, &converted);
        Fail("at " + std::to_string(size) + " pixels " + which + " " + why);
    }
    r.alpha = CopyBitmap(*bitmap);
    FT_Bitmap_Done(library, &converted);
    if (r.alpha) {
        r.glyph.width = r.alpha->width();
        r.glyph.height = r.alpha->height();
    }
    return r;
}

// Refuses `pages` pages when they are more than a record holds.
void CheckPageCount(std::size_t pages, const PageSettings& page) {
    const uint64_t pixels =
        uint64_t{pages} * static_cast<uint64_t>(page.width) * static_cast<uint64_t>(page.height);
    if (pages > UNICODE_FONT_MAX_PAGES || pixels > UNICODE_FONT_MAX_PIXELS) {
        Fail("the glyphs need more pages of " + std::to_string(page.width) + " by " +
             std::to_string(page.height) + " pixels than a font holds (" +
             std::to_string(UNICODE_FONT_MAX_PAGES) + " pages, " +
             std::to_string(UNICODE_FONT_MAX_PIXELS) + " pixels)");
    }
}

// Places every glyph with pixels: sets its page, x and y.
void Pack(std::vector<Rendered>& glyphs, const PageSettings& page, bool grid, std::size_t& pages) {
    std::vector<Rendered*> inked;
    for (Rendered& r : glyphs) {
        if (r.alpha) inked.push_back(&r);
    }
    pages = 1;
    if (inked.empty()) return;
    const int pad = page.padding;
    if (grid) {
        int cell_w = 0, cell_h = 0;
        for (const Rendered* r : inked) {
            cell_w = std::max(cell_w, r->glyph.width + 2 * pad);
            cell_h = std::max(cell_h, r->glyph.height + 2 * pad);
        }
        const int columns = (page.width + page.spacing) / (cell_w + page.spacing);
        const int rows = (page.height + page.spacing) / (cell_h + page.spacing);
        const std::size_t per_page = static_cast<std::size_t>(columns) * rows;
        pages = (inked.size() + per_page - 1) / per_page;
        CheckPageCount(pages, page);
        for (std::size_t i = 0; i < inked.size(); ++i) {
            const std::size_t n = i % per_page;
            UnicodeGlyph& g = inked[i]->glyph;
            g.page = static_cast<int32_t>(i / per_page);
            g.x = static_cast<int32_t>(n % columns) * (cell_w + page.spacing) + pad;
            g.y = static_cast<int32_t>(n / columns) * (cell_h + page.spacing) + pad;
        }
        return;
    }
    // Each rectangle carries the spacing on its right and bottom; the target is as much larger,
    // so that rectangles on the page's right and bottom edges need none.
    std::vector<stbrp_rect> rects(inked.size());
    for (std::size_t i = 0; i < inked.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        rects[i].w = inked[i]->glyph.width + 2 * pad + page.spacing;
        rects[i].h = inked[i]->glyph.height + 2 * pad + page.spacing;
    }
    const int target_w = page.width + page.spacing, target_h = page.height + page.spacing;
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(target_w));
    std::vector<stbrp_rect> left = rects;
    for (pages = 0; !left.empty(); ++pages) {
        CheckPageCount(pages + 1, page);
        stbrp_context context;
        stbrp_init_target(&context, target_w, target_h, nodes.data(), target_w);
        stbrp_pack_rects(&context, left.data(), static_cast<int>(left.size()));
        std::vector<stbrp_rect> next;
        for (const stbrp_rect& r : left) {
            if (!r.was_packed) {
                next.push_back(r);
                continue;
            }
            UnicodeGlyph& g = inked[static_cast<std::size_t>(r.id)]->glyph;
            g.page = static_cast<int32_t>(pages);
            g.x = r.x + pad;
            g.y = r.y + pad;
        }
        // Every rectangle fits an empty page (checked while rendering), so each page takes one.
        if (next.size() == left.size()) Fail("the glyphs cannot be packed");
        left = std::move(next);
    }
}

// The kern table's pairs through FreeType: grid-fitted at the size, so whole pixels already.
void KernTablePairs(FT_Face face, const std::vector<std::pair<char32_t, FT_UInt>>& glyphs,
                    std::map<KerningPair, int32_t>& kerning) {
    if (!FT_HAS_KERNING(face)) return;
    for (const auto& [a, ga] : glyphs) {
        for (const auto& [b, gb] : glyphs) {
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, ga, gb, FT_KERNING_DEFAULT, &delta) != 0) continue;
            const int32_t amount = static_cast<int32_t>((delta.x + 32) >> 6);
            if (amount != 0) kerning[{a, b}] = amount;
        }
    }
}

struct HarfBuzz {
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    ~HarfBuzz() {
        if (buffer) hb_buffer_destroy(buffer);
        if (font) hb_font_destroy(font);
    }
};

// A script to shape a character's pairs in: its own, or Latin for the characters every script
// shares.
hb_script_t ScriptOf(char32_t c) {
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), c);
    if (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
        script == HB_SCRIPT_UNKNOWN) {
        return HB_SCRIPT_LATIN;
    }
    return script;
}

// The GPOS pair adjustments through HarfBuzz. For each character a that the kerning lookups
// list as a first glyph, the text a b1 a b2 ... a bn is shaped once in a's script: the advance each
// glyph gains over its own is the kerning between it and the next, so one shaping gives every pair
// (a, b) and (b, a). A pair is taken from the shaping in its first character's script. Where
// shaping does not keep one glyph per character (a ligature, say), that text's pairs are shaped one
// by one instead.
void GposPairs(FT_Face face, const std::vector<std::pair<char32_t, FT_UInt>>& glyphs,
               std::map<KerningPair, int32_t>& kerning) {
    HarfBuzz hb;
    hb.font = hb_ft_font_create_referenced(face);
    // Positions in 26.6 pixels at the size, unhinted.
    const int scale = static_cast<int>(face->size->metrics.x_ppem) * 64;
    hb_font_set_scale(hb.font, scale, scale);
    hb_ot_font_set_funcs(hb.font);
    hb.buffer = hb_buffer_create();
    std::map<KerningPair, int32_t> found;
    // Shapes `text` in `script`; false when the glyphs do not follow the characters one to one.
    const auto shape = [&](const std::vector<char32_t>& text, hb_script_t script,
                           bool (*take)(char32_t, char32_t, hb_script_t, hb_script_t)) {
        hb_buffer_clear_contents(hb.buffer);
        for (std::size_t i = 0; i < text.size(); ++i)
            hb_buffer_add(hb.buffer, text[i], static_cast<unsigned>(i));
        hb_buffer_set_content_type(hb.buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
        hb_buffer_set_direction(hb.buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(hb.buffer, script);
        hb_shape(hb.font, hb.buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(hb.buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(hb.buffer, &count);
        if (count != text.size()) return false;
        for (unsigned i = 0; i < count; ++i) {
            if (info[i].cluster != i) return false;
        }
        for (unsigned i = 0; i + 1 < count; ++i) {
            const hb_position_t own = hb_font_get_glyph_h_advance(hb.font, info[i].codepoint);
            const int32_t amount =
                static_cast<int32_t>(std::lround((pos[i].x_advance - own) / 64.0));
            if (amount != 0 && take(text[i], text[i + 1], script, ScriptOf(text[i]))) {
                found[{text[i], text[i + 1]}] = amount;
            }
        }
        return true;
    };
    const auto own_script = [](char32_t, char32_t, hb_script_t s, hb_script_t first) {
        return s == first;
    };
    // Only glyphs that GPOS kerning lists first can start a kerned pair; with no kern feature in
    // GPOS (HarfBuzz then kerns from the kern table), every glyph may.
    hb_set_t* firsts = hb_set_create();
    {
        hb_face_t* hb_face = hb_font_get_face(hb.font);
        const hb_tag_t features[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
        hb_set_t* lookups = hb_set_create();
        hb_ot_layout_collect_lookups(hb_face, HB_OT_TAG_GPOS, nullptr, nullptr, features, lookups);
        for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
            hb_ot_layout_lookup_collect_glyphs(hb_face, HB_OT_TAG_GPOS, lookup, nullptr, firsts,
                                               nullptr, nullptr);
        }
        hb_set_destroy(lookups);
    }
    const bool every = hb_set_is_empty(firsts);
    for (const auto& [a, ga] : glyphs) {
        if (!every && !hb_set_has(firsts, ga)) continue;
        std::vector<char32_t> text;
        for (const auto& [b, gb] : glyphs) {
            text.push_back(a);
            text.push_back(b);
        }
        text.push_back(a);
        const hb_script_t script = ScriptOf(a);
        if (shape(text, script, own_script)) continue;
        for (const auto& [b, gb] : glyphs) {
            shape({a, b}, script, own_script);
            shape({b, a}, ScriptOf(b), own_script);
        }
    }
    hb_set_destroy(firsts);
    kerning.merge(found);
}

}  // namespace

UnicodeImport ImportUnicodeFontData(std::string_view data, std::string_view label_view,
                                    const UnicodeImportOptions& options) {
    const std::string label(label_view);
    if (options.size < 1 || options.size > MAX_IMPORT_SIZE) {
        Fail("the size must be from 1 to " + std::to_string(MAX_IMPORT_SIZE) + " pixels, not " +
             std::to_string(options.size));
    }
    const PageSettings page{options.page_width, options.page_height, options.padding,
                            options.spacing};
    if (page.width < 1 || page.height < 1 || page.width > UNICODE_FONT_MAX_PAGE ||
        page.height > UNICODE_FONT_MAX_PAGE) {
        Fail("pages must be 1 to " + std::to_string(UNICODE_FONT_MAX_PAGE) +
             " pixels each way, not " + std::to_string(page.width) + " by " +
             std::to_string(page.height));
    }
    if (page.padding < 0 || page.padding > 255 || page.spacing < 0 || page.spacing > 255) {
        Fail("padding and spacing must be 0 to 255 pixels");
    }
    FreeType ft;
    if (const FT_Error error = FT_Init_FreeType(&ft.library)) {
        Fail(std::string("cannot start FreeType: ") + FreeTypeMessage(error));
    }
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max())) {
        Fail(label + " is too large to be a font");
    }
    if (const FT_Error error =
            FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(data.data()),
                               static_cast<FT_Long>(data.size()), options.face_index, &ft.face)) {
        Fail(label + " is not a font FreeType can read (" + FreeTypeMessage(error) + ")");
    }
    FT_Face face = ft.face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        Fail(label + " has no Unicode character map, so its characters cannot be found");
    }
    SetFreeTypeSize(face, options.size, label);

    UnicodeImport result;
    std::vector<Rendered> glyphs;
    // Rendered pixels are held until packing; their sum is bounded like the pages they fill.
    uint64_t held = 0;
    for (const char32_t code : options.chars) {
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        if (index == 0) {
            result.missing.insert(code);
            continue;
        }
        glyphs.push_back(Render(ft.library, face, index, code, options.mono, options.size, page));
        const UnicodeGlyph& g = glyphs.back().glyph;
        held += uint64_t(g.width + 2 * page.padding) * uint64_t(g.height + 2 * page.padding);
        if (held > UNICODE_FONT_MAX_PIXELS) {
            Fail("the glyphs need more than " + std::to_string(UNICODE_FONT_MAX_PIXELS) +
                 " pixels of pages");
        }
    }
    std::size_t page_count = 1;
    Pack(glyphs, page, options.grid, page_count);

    auto font = std::make_shared<UnicodeFont>();
    std::vector<std::pair<char32_t, FT_UInt>> indices;
    for (const Rendered& r : glyphs)
        indices.push_back({r.code, FT_Get_Char_Index(face, static_cast<FT_ULong>(r.code))});
    KerningSource source = options.kerning;
    if (source == KerningSource::Auto) {
        hb_face_t* hb_face = hb_ft_face_create_referenced(face);
        const bool gpos = FT_IS_SCALABLE(face) && hb_ot_layout_has_positioning(hb_face);
        hb_face_destroy(hb_face);
        source = gpos ? KerningSource::Gpos : KerningSource::KernTable;
    }
    if (source == KerningSource::KernTable) KernTablePairs(face, indices, font->kerning);
    if (source == KerningSource::Gpos && FT_IS_SCALABLE(face)) {
        GposPairs(face, indices, font->kerning);
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    font->size = options.size;
    font->base =
        static_cast<int32_t>(std::max(0L, static_cast<long>((metrics.ascender + 63) >> 6)));
    font->descender =
        static_cast<int32_t>(std::max(0L, static_cast<long>((-metrics.descender + 63) >> 6)));
    font->line_height = static_cast<int32_t>((metrics.height + 32) >> 6);
    font->padding = page.padding;
    font->spacing = page.spacing;
    if (options.name) {
        font->name = *options.name;
    } else if (face->family_name && *face->family_name) {
        font->name = BytesToText(face->family_name);
    }
    if (options.author) font->author = *options.author;
    for (std::size_t i = 0; i < page_count; ++i)
        font->pages.push_back(PixelBuffer::Create(page.width, page.height, PixelFormat::Alpha8));
    for (Rendered& r : glyphs) {
        if (r.alpha) {
            PixelBuffer& target = *font->pages[static_cast<std::size_t>(r.glyph.page)];
            for (int k = 0; k < r.glyph.height; ++k) {
                std::copy_n(r.alpha->Row(k), r.glyph.width,
                            target.PixelAddress(r.glyph.x, r.glyph.y + k));
            }
            r.alpha.reset();
        }
        font->glyphs.emplace(r.code, r.glyph);
    }
    result.font = std::move(font);
    return result;
}

}  // namespace tocklet
