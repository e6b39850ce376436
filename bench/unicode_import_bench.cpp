// Speed of a Unicode import as tocklet-font import runs it: FreeType renders every glyph, the
// pages are packed and the BMFont text descriptor and its PNG pages are written (in memory).
// Baseline in the same run: a plain FreeType loop that loads and renders the same glyphs at the
// same size and does nothing else. Both report glyphs per second, and the ratio of the two is
// what to watch (the import also kerns every pair through HarfBuzz and compresses the pages).
// Goal: 1,000 glyphs at 32 pixels in under a second (BM_ImportThousandAt32's real time per
// iteration). Measured on a shared machine under load 12: the import runs at about 1/40 of the
// plain loop's glyphs per second at 16 pixels and 1/50 at 64, and the thousand take about 0.3 s.
// Font: DejaVu Sans (fonts-dejavu-core), characters latin1, greek and cyrillic
// (582 glyphs), or for the thousand latin-ext, greek, cyrillic, U+0500-U+052F and
// U+1E00-U+1EFF (1,000 and more).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>

#include "tocklet/font/bmfont.h"
#include "tocklet/font/char_set.h"
#include "tocklet/font/unicode_import.h"

namespace tocklet {
namespace {

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::string& FontData() {
    static const std::string DATA = [] {
        std::ifstream in(DEJAVU, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return DATA;
}

std::set<char32_t> Chars(const char* set) {
    std::set<char32_t> chars;
    AddCharSet(set, chars);
    return chars;
}

const char* const SET = "latin1,greek,cyrillic";

void BM_PlainFreeTypeLoop(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::set<char32_t> chars = Chars(SET);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(FontData().data()),
                       static_cast<FT_Long>(FontData().size()), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (const char32_t c : chars) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (index == 0) continue;
            FT_Load_Glyph(face, index, FT_LOAD_RENDER);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            ++glyphs;
        }
    }
    state.SetItemsProcessed(glyphs);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PlainFreeTypeLoop)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

int64_t ImportPackWrite(const std::set<char32_t>& chars, int size) {
    UnicodeImportOptions options;
    options.size = size;
    options.chars = chars;
    const UnicodeImport imported = ImportUnicodeFontData(FontData(), DEJAVU, options);
    const FontFiles files = WriteBMFontText(*imported.font, "bench");
    benchmark::DoNotOptimize(files.main.data());
    return static_cast<int64_t>(imported.font->glyphs.size());
}

void BM_ImportPackWrite(benchmark::State& state) {
    const std::set<char32_t> chars = Chars(SET);
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += ImportPackWrite(chars, static_cast<int>(state.range(0)));
    state.SetItemsProcessed(glyphs);
}
BENCHMARK(BM_ImportPackWrite)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ImportThousandAt32(benchmark::State& state) {
    const std::set<char32_t> chars = Chars("latin-ext,greek,cyrillic,0x500-0x52F,0x1E00-0x1EFF");
    int64_t glyphs = 0;
    for (auto _ : state)
        glyphs += ImportPackWrite(chars, 32);
    state.SetItemsProcessed(glyphs);
    state.counters["glyphs"] =
        static_cast<double>(glyphs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportThousandAt32)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tocklet

BENCHMARK_MAIN();
