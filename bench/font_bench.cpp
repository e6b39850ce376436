// Speed of the font's two hot paths: the layout step on the clock's caption (goal: under one
// microsecond), and drawing a 1,000-character text into a pixel buffer (goal: at least 20
// million glyph pixels per second). The baseline blends the same number of pixels straight
// into the same buffer, so the ratio shows what the glyph loop costs on top of the blend.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "tocklet/colour/blend.h"
#include "tocklet/font/font.h"
#include "tocklet/font/layout.h"
#include "tocklet/font_data/builtin.h"

namespace tocklet {
namespace {

std::shared_ptr<Font> BuiltinFont() {
    RegisterBuiltinFont();
    static const std::shared_ptr<Font> font =
        Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    return font;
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
    if (state.range(0)) font->setpixcolor(0xFFFF8000u);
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
