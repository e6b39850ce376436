// FreeType opened by a test on its own, to check imported glyphs against: the same size,
// hinting and rendering as an import asks for, and nothing of Tocklet's in between.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tocklet::testing {

// One glyph as FreeType renders it.
struct ReferenceGlyph {
    int width = 0, height = 0;      // 0 by 0 for a glyph without pixels
    int left = 0, top = 0;          // bitmap_left and bitmap_top
    int advance = 0;                // whole pixels
    std::vector<uint8_t> coverage;  // width × height, row by row: 0..255 (0 or 255 in mono)
};

class FreeTypeReference {
  public:
    // A bitmap font takes its first size.
    FreeTypeReference(const std::string& path, int size, bool mono) : mono_(mono) {
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, path.c_str(), 0, &face_), 0) << path;
        EXPECT_EQ(FT_Select_Charmap(face_, FT_ENCODING_UNICODE), 0);
        if (FT_IS_SCALABLE(face_)) {
            EXPECT_EQ(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)), 0);
        } else {
            EXPECT_EQ(FT_Select_Size(face_, 0), 0);
        }
    }
    ~FreeTypeReference() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    bool Has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }
    // The size's ascender and descender rounded outward, and its line height rounded.
    int Ascender() const { return static_cast<int>((face_->size->metrics.ascender + 63) >> 6); }
    int LineHeight() const { return static_cast<int>((face_->size->metrics.height + 32) >> 6); }
    FT_Face face() const { return face_; }

    ReferenceGlyph Glyph(char32_t c) const {
        const FT_Int32 flags =
            FT_LOAD_RENDER | (mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        EXPECT_EQ(FT_Load_Char(face_, c, flags), 0);
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& b = slot->bitmap;
        ReferenceGlyph g;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (b.width == 0 || b.rows == 0) return g;
        g.width = static_cast<int>(b.width);
        g.height = static_cast<int>(b.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        for (int k = 0; k < g.height; ++k) {
            const unsigned char* row = b.buffer + k * b.pitch;
            for (int j = 0; j < g.width; ++j) {
                g.coverage.push_back(
                    b.pixel_mode == FT_PIXEL_MODE_MONO
                        ? static_cast<uint8_t>(((row[j / 8] >> (7 - j % 8)) & 1) * 255)
                        : row[j]);
            }
        }
        return g;
    }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    bool mono_;
};

}  // namespace tocklet::testing
