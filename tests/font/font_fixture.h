// Small fonts with known glyph pixels for the font tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/font/font.h"
#include "tocklet/font/layout.h"
#include "tocklet/platform/image.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet::fonttest {

// Glyph pixel (j, k) of code c in MakeTestFont: red c, green j, blue k; column 0 is fully
// transparent, every other pixel opaque.
inline uint32_t TestGlyphPixel(int c, int j, int k) {
    const uint32_t alpha = j == 0 ? 0u : 255u;
    return (alpha << 24) | (uint32_t(c) << 16) | (uint32_t(j) << 8) | uint32_t(k);
}

// A font with cells of cw by ch pixels, charh 7, maxw 8, hspacing 1, vspacing 2 and width 5 for
// every code except 'x' (4) and 'W' (9).
inline std::shared_ptr<Font> MakeTestFont(int cw = 8, int ch = 7) {
    auto sheet = PixelBuffer::Create(16 * cw, 16 * ch, PixelFormat::RGBA32);
    for (int c = 0; c < 256; ++c) {
        for (int k = 0; k < ch; ++k) {
            for (int j = 0; j < cw; ++j) {
                sheet->SetPixel((c % 16) * cw + j, (c / 16) * ch + k, TestGlyphPixel(c, j, k));
            }
        }
    }
    auto font = std::make_shared<Font>();
    font->image = Image::Cut(*sheet, cw, ch, 16, 256, 0);
    font->charw.fill(5);
    font->charw['x'] = 4;
    font->charw['W'] = 9;
    font->charh = 7;
    font->maxw = 8;
    font->hspacing = 1;
    font->vspacing = 2;
    return font;
}

// The two fonts' sheets, laid out as the 16 by 16 grid, have the same size and pixels.
inline void ExpectSameSheet(const Font& a, const Font& b) {
    const auto pa = a.constructpixmap(), pb = b.constructpixmap();
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(pa->width(), pb->width());
    ASSERT_EQ(pa->height(), pb->height());
    for (int y = 0; y < pa->height(); ++y) {
        for (int x = 0; x < pa->width(); ++x) {
            ASSERT_EQ(pa->GetPixel(x, y), pb->GetPixel(x, y)) << x << "," << y;
        }
    }
}

// Everything a .ift record stores is equal in the two fonts.
inline void ExpectSameRecordFields(const Font& a, const Font& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.base, b.base);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.charh, b.charh);
    EXPECT_EQ(a.maxw, b.maxw);
    EXPECT_EQ(a.hspacing, b.hspacing);
    EXPECT_EQ(a.vspacing, b.vspacing);
    EXPECT_EQ(a.charw, b.charw);
    ExpectSameSheet(a, b);
}

// The font as it reads back from the record it writes.
inline std::shared_ptr<Font> WrittenAndReadBack(const Font& font) {
    auto stream = std::make_shared<MemoryStream>();
    font.Write(stream);
    stream->Seek(0);
    return Font::Read(stream);
}

// Lines as "text/width/top" joined by " | ", for readable comparisons.
inline std::string Describe(const TextLayout& layout) {
    std::string out;
    for (const lin& l : layout.lines) {
        if (!out.empty()) out += " | ";
        for (const char16_t c : l.t)
            out += c < 128 && c >= 32 ? char(c) : '?';
        out += "/" + std::to_string(l.l) + "/" + std::to_string(l.y);
    }
    return out;
}

inline std::string Describe(const Vector& v) {
    return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

}  // namespace tocklet::fonttest
