// Speed of the font's two hot paths: the layout step on the clock's caption (goal: under one
// microsecond), and drawing a 1,000-character text into a pixel buffer (goal: at least 20
// million glyph pixels per second). Two baselines: BlendPixel on the same number of pixels
// straight into the same buffer, which shows what the glyph loop costs on top of the blend; and
// BM_DrawNaiveInlined, the same text laid out the same way and drawn by a naive loop with the
// normal blend written out inline on the bytes, checked at start to leave the same bytes as
// Font::Draw. Goal: BM_DrawThousandCharacters within 1.5 times BM_DrawNaiveInlined, for each
// setting of the override colour.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "tocklet/colour/blend.h"
#include "tocklet/font/font.h"
#include "tocklet/font/layout.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/numeric.h"

namespace tocklet {
namespace {

std::shared_ptr<Font> BuiltinFont() {
    RegisterBuiltinFont();
    static const std::shared_ptr<Font> FONT =
        Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    return FONT;
}

// 1,000 printable characters without line breaks.
std::u16string ThousandCharacters() {
    std::u16string text;
    for (int i = 0; text.size() < 1000; ++i)
        text.push_back(char16_t(33 + (i * 7) % 94));
    return text;
}

constexpr int BUFFER_WIDTH = 640;   // the box wraps the text at 600 pixels
constexpr int BUFFER_HEIGHT = 120;  // 11 lines of 9 pixels fit
constexpr uint32_t OVERRIDE_COLOUR = 0xFFFF8000u;

void BM_LayoutCaption(benchmark::State& state) {
    const auto font = BuiltinFont();
    const std::u16string caption = u"03:07:09 PM";
    for (auto _ : state) {
        TextLayout layout = LayoutText(*font, caption, std::nullopt, 1.0f, 1.0f);
        benchmark::DoNotOptimize(layout);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(caption.size()));
}
BENCHMARK(BM_LayoutCaption);

void BM_SizeCaption(benchmark::State& state) {
    const auto font = BuiltinFont();
    const std::u16string caption = u"03:07:09 PM";
    for (auto _ : state)
        benchmark::DoNotOptimize(font->Size(caption, std::nullopt));
    state.SetItemsProcessed(state.iterations() * int64_t(caption.size()));
}
BENCHMARK(BM_SizeCaption);

// Counters: characters per second (items) and glyph pixels blended per second.
void BM_DrawThousandCharacters(benchmark::State& state) {
    const auto font = BuiltinFont();
    if (state.range(0)) font->setpixcolor(OVERRIDE_COLOUR);
    const std::u16string text = ThousandCharacters();
    auto buffer = PixelBuffer::Create(BUFFER_WIDTH, BUFFER_HEIGHT, PixelFormat::RGBA32);
    const Vector box = Vector::Create(600, 0, 0);
    for (auto _ : state) {
        font->Draw(text, 0, 0, Font::LALIGN, box, 1, 1, buffer);
        benchmark::ClobberMemory();
    }
    font->clearpixcolor();
    const int64_t pixels = int64_t(text.size()) * font->maxw * font->charh;
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
    state.counters["glyph_pixels"] =
        benchmark::Counter(double(state.iterations() * pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawThousandCharacters)->ArgName("override")->Arg(0)->Arg(1);

// x / 255 for x in 0..65534, as the engine computes it.
constexpr int Div255(int x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// Font::Draw(text, 0, 0, LALIGN, box, 1, 1, target) written the naive way for the built-in font
// (RGBA 32 frames, no stagger): the layout, then every glyph pixel inside the target blended
// inline at strength 255 with all flags, as the override colour with the smaller alpha when
// `override_colour` is set.
void NaiveDraw(const Font& font, std::u16string_view text, const Vector& box, PixelBuffer& target,
               bool override_colour, uint32_t colour) {
    const TextLayout layout = LayoutText(font, text, box, 1.0f, 1.0f);
    for (const lin& ln : layout.lines) {
        int32_t advance = 0;
        for (const char16_t ch : ln.t) {
            const int c = ch & 255;
            const PixelBuffer& frame = *font.image->Frame(c);
            const int cols = std::min(font.maxw, frame.width());
            const int rows = std::min(font.charh, frame.height());
            for (int k = 0; k < rows; ++k) {
                const int py = ln.y + k;
                if (py < 0 || py >= target.height()) continue;
                for (int j = 0; j < cols; ++j) {
                    const int px = advance + j;
                    if (px < 0 || px >= target.width()) continue;
                    const uint8_t* s = frame.PixelAddress(j, k);
                    uint8_t* d = target.PixelAddress(px, py);
                    int sr = s[0], sg = s[1], sb = s[2], a = s[3];
                    if (override_colour) {
                        a = std::min(a, static_cast<int>(colour >> 24));
                        sr = (colour >> 16) & 255, sg = (colour >> 8) & 255, sb = colour & 255;
                    }
                    const int inverse = 255 - a;
                    d[3] = static_cast<uint8_t>(255 - Div255(inverse * (255 - d[3])));
                    d[0] = static_cast<uint8_t>(Div255(sr * a + d[0] * inverse));
                    d[1] = static_cast<uint8_t>(Div255(sg * a + d[1] * inverse));
                    d[2] = static_cast<uint8_t>(Div255(sb * a + d[2] * inverse));
                }
            }
            advance = TruncToInt(static_cast<float>(advance) +
                                 static_cast<float>(WrapAdd(font.hspacing, font.charw[c])));
        }
    }
}

void BM_DrawNaiveInlined(benchmark::State& state) {
    const auto font = BuiltinFont();
    const bool override_colour = state.range(0) != 0;
    const std::u16string text = ThousandCharacters();
    const Vector box = Vector::Create(600, 0, 0);
    if (font->stagger != 0 || font->image->Frame(0)->format() != PixelFormat::RGBA32) {
        state.SkipWithError("the naive loop expects RGBA 32 frames and no stagger");
        return;
    }
    // Same bytes as Font::Draw, or the ratio means nothing.
    auto drawn = PixelBuffer::Create(BUFFER_WIDTH, BUFFER_HEIGHT, PixelFormat::RGBA32);
    auto naive = PixelBuffer::Create(BUFFER_WIDTH, BUFFER_HEIGHT, PixelFormat::RGBA32);
    if (override_colour) font->setpixcolor(OVERRIDE_COLOUR);
    for (int i = 0; i < 2; ++i) {  // twice, so that blending over earlier text is compared too
        font->Draw(text, 0, 0, Font::LALIGN, box, 1, 1, drawn);
        NaiveDraw(*font, text, box, *naive, override_colour, OVERRIDE_COLOUR);
    }
    font->clearpixcolor();
    if (std::memcmp(drawn->data(), naive->data(), drawn->pitch() * BUFFER_HEIGHT) != 0) {
        state.SkipWithError("the naive loop's bytes differ from Font::Draw's");
        return;
    }
    auto buffer = PixelBuffer::Create(BUFFER_WIDTH, BUFFER_HEIGHT, PixelFormat::RGBA32);
    for (auto _ : state) {
        NaiveDraw(*font, text, box, *buffer, override_colour, OVERRIDE_COLOUR);
        benchmark::ClobberMemory();
    }
    const int64_t pixels = int64_t(text.size()) * font->maxw * font->charh;
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
    state.counters["glyph_pixels"] =
        benchmark::Counter(double(state.iterations() * pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawNaiveInlined)->ArgName("override")->Arg(0)->Arg(1);

// The same number of BlendPixel calls, with nothing around them.
void BM_BlendPixelBaseline(benchmark::State& state) {
    const auto font = BuiltinFont();
    auto buffer = PixelBuffer::Create(BUFFER_WIDTH, BUFFER_HEIGHT, PixelFormat::RGBA32);
    const int64_t pixels = 1000 * int64_t(font->maxw) * font->charh;
    for (auto _ : state) {
        int64_t n = 0;
        for (int y = 0; y < BUFFER_HEIGHT && n < pixels; ++y) {
            for (int x = 0; x < BUFFER_WIDTH && n < pixels; ++x, ++n) {
                BlendPixel(*buffer, x, y, 0xFFFFFFFFu, 255);
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["glyph_pixels"] =
        benchmark::Counter(double(state.iterations() * pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlendPixelBaseline);

}  // namespace
}  // namespace tocklet

BENCHMARK_MAIN();
