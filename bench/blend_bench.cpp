// The blend engine over an RGBA 32 buffer, in pixels per second, beside baselines measured in the
// same run:
// - Baseline/<mode>: the fastest plain loop we have that gives the same bytes as the engine, with
//   the mode's formula and the normal mix written out inline (shifts instead of divisions by 255,
//   no per-pixel branch: a zero alpha leaves the destination unchanged through the arithmetic
//   alone). Checked at start to give the same bytes as BlendRow; a difference fails the run.
// - BlendRow/<mode>: one BlendRow call per row, for every mode in the table.
// - BlendPixel/<mode>: one BlendPixel call per pixel, for every mode in the table; for Normal and
//   Multiply also with a BlendState of the caller's own (BlendPixelWithState).
// - Pixman/Over: pixman's OVER operator on the same destination buffer. Pixman works on
//   premultiplied colours, so its source is the same colours premultiplied and its bytes differ
//   from ours; it is there for speed only.
// Ratios to read: BlendRow/<mode> over Baseline/<mode> (goal at most 1.25 for Normal and the
// simple separable modes) and BlendRow/Normal over Pixman/Over (goal at most 1). On x86-64 the
// rows of Normal and the modes with a baseline here run on SSE2 lanes, four pixels at a time, and
// come out at about 0.2-0.3 of the plain loops. Against pixman's OVER with the same format on both
// sides (its fast path) Normal is slower, 1.4 at both sizes (0.65 against 0.46 ns a pixel at
// 256 x 256, 0.68 against 0.48 at 2048 x 2048), in CPU time on a loaded 2-core machine:
// premultiplied OVER is one multiply per channel (d = s + d * (255 - sa) / 255), while our mix of
// unpremultiplied colours, (m * a + d * (255 - a)) / 255 with the alpha union, takes two, and
// about half as many instructions again for every four pixels.
//
// Sizes: 256 x 256 (256 KiB of destination and as much source, stays in cache) and 2048 x 2048
// (16 MiB each, does not). The source is a buffer of ARGB words of the same size whose colours
// change from pixel to pixel, with alpha over 1..255, so that no early exit of the engine is taken
// and the mix is done in full on every pixel.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/blend_pixel.h"
#include "tocklet/colour/per_channel_formulas.h"

namespace tocklet {
namespace {

constexpr int SIZES[] = {256, 2048};

// size * size source colours with alpha 1..255, row after row.
const std::vector<uint32_t>& SourceColours(int size) {
    static std::vector<uint32_t> colours[2];
    std::vector<uint32_t>& c = colours[size == SIZES[0] ? 0 : 1];
    if (c.empty()) {
        std::mt19937 random(42);
        c.resize(static_cast<std::size_t>(size) * size);
        for (uint32_t& v : c)
            v = random() | 0x01000000u;
    }
    return c;
}

std::shared_ptr<PixelBuffer> MakeBuffer(int size) {
    auto buffer = PixelBuffer::Create(size, size, PixelFormat::RGBA32);
    std::mt19937 random(7);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            buffer->SetPixel(x, y, random());
    }
    return buffer;
}

using blend_detail::Div255;

// The baseline: the mode's per-channel formula F and the normal mix, at strength 255 with all
// flags, on the bytes of one row.
template <int (*F)(int, int)>
void InlinedRow(const uint32_t* source, uint8_t* p, int count) {
    for (int x = 0; x < count; ++x, p += 4) {
        const uint32_t c = source[x];
        const int a = static_cast<int>(c >> 24), inverse = 255 - a;
        const int r = F(static_cast<int>((c >> 16) & 255), p[0]);
        const int g = F(static_cast<int>((c >> 8) & 255), p[1]);
        const int b = F(static_cast<int>(c & 255), p[2]);
        p[3] = static_cast<uint8_t>(255 - Div255(inverse * (255 - p[3])));
        p[0] = static_cast<uint8_t>(Div255(r * a + p[0] * inverse));
        p[1] = static_cast<uint8_t>(Div255(g * a + p[1] * inverse));
        p[2] = static_cast<uint8_t>(Div255(b * a + p[2] * inverse));
    }
}

using RowLoop = void (*)(const uint32_t*, uint8_t*, int);

void Baseline(benchmark::State& state, RowLoop loop, BlendFunction mode, int size) {
    const auto& colours = SourceColours(size);
    // Same bytes as the engine, or the ratio means nothing.
    auto ours = MakeBuffer(size), theirs = MakeBuffer(size);
    const BlendState settings(mode, -1);
    for (int y = 0; y < size; ++y) {
        BlendRow(settings, &colours[static_cast<std::size_t>(y) * size], *ours, 0, y, size, 255);
        loop(&colours[static_cast<std::size_t>(y) * size], theirs->Row(y), size);
    }
    if (std::memcmp(ours->data(), theirs->data(), ours->pitch() * size) != 0) {
        state.SkipWithError("the baseline's bytes differ from BlendRow's");
        return;
    }
    auto buffer = MakeBuffer(size);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y)
            loop(&colours[static_cast<std::size_t>(y) * size], buffer->Row(y), size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void Rows(benchmark::State& state, BlendFunction mode, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours(size);
    const BlendState settings(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            BlendRow(settings, &colours[static_cast<std::size_t>(y) * size], *buffer, 0, y, size,
                     255);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void Pixels(benchmark::State& state, BlendFunction mode, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours(size);
    SetBlendFunction(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            const uint32_t* row = &colours[static_cast<std::size_t>(y) * size];
            for (int x = 0; x < size; ++x)
                BlendPixel(*buffer, x, y, row[x], 255);
        }
        benchmark::ClobberMemory();
    }
    SetBlendFunction(BlendNormal, -1);
    state.SetItemsProcessed(state.iterations() * size * size);
}

void PixelsWithState(benchmark::State& state, BlendFunction mode, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours(size);
    const BlendState settings(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            const uint32_t* row = &colours[static_cast<std::size_t>(y) * size];
            for (int x = 0; x < size; ++x)
                BlendPixel(settings, *buffer, x, y, row[x], 255);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

// Pixman's OVER from a premultiplied copy of the source colours into the same destination bytes.
// RGBA in memory is pixman's a8b8g8r8 on a little-endian machine, and the copy is made in that
// same format, red and blue swapped, outside the timed loop: with one format on both sides pixman
// takes its fast path for OVER, while a source in another format sends it down its general path,
// several times slower, which would flatter us.
void PixmanOver(benchmark::State& state, int size) {
    auto buffer = MakeBuffer(size);
    std::vector<uint32_t> premultiplied(SourceColours(size));
    for (uint32_t& c : premultiplied) {
        const uint32_t a = c >> 24;
        const auto times = [a](uint32_t v) {
            return static_cast<uint32_t>(Div255(static_cast<int>(v * a)));
        };
        c = (a << 24) | (times(c & 255) << 16) | (times((c >> 8) & 255) << 8) |
            times((c >> 16) & 255);
    }
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, size, size, premultiplied.data(), size * 4);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8b8g8r8, size, size,
                                                    reinterpret_cast<uint32_t*>(buffer->data()),
                                                    static_cast<int>(buffer->pitch()));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dest, 0, 0, 0, 0, 0, 0, size,
                                 size);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dest);
    pixman_image_unref(source);
    state.SetItemsProcessed(state.iterations() * size * size);
}

// The modes with a baseline: Normal and the simple separable ones.
struct BaselineMode {
    const char* name;
    RowLoop loop;
};
const BaselineMode BASELINES[] = {
    {"Normal", InlinedRow<blend_detail::normal>},
    {"Multiply", InlinedRow<blend_detail::multiply>},
    {"Screen", InlinedRow<blend_detail::screen>},
    {"Darken", InlinedRow<blend_detail::darken>},
    {"Lighten", InlinedRow<blend_detail::lighten>},
    {"Difference", InlinedRow<blend_detail::difference>},
    {"Add", InlinedRow<blend_detail::add>},
    {"Subtract", InlinedRow<blend_detail::subtract>},
    {"Average", InlinedRow<blend_detail::average>},
};

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    using namespace tocklet;
    for (int size : SIZES) {
        // Appended rather than added to a literal: GCC 12 at -O3 warns wrongly (-Wrestrict) on
        // that.
        std::string suffix = "/";
        suffix += std::to_string(size);
        for (const BaselineMode& baseline : BASELINES) {
            benchmark::RegisterBenchmark(
                ("Baseline/" + std::string(baseline.name) + suffix).c_str(), Baseline,
                baseline.loop, FindBlendMode(baseline.name)->function, size);
        }
        benchmark::RegisterBenchmark(("Pixman/Over" + suffix).c_str(), PixmanOver, size);
        for (const BlendMode& mode : BlendModes()) {
            benchmark::RegisterBenchmark(("BlendRow/" + std::string(mode.name) + suffix).c_str(),
                                         Rows, mode.function, size);
        }
        for (const BlendMode& mode : BlendModes()) {
            benchmark::RegisterBenchmark(("BlendPixel/" + std::string(mode.name) + suffix).c_str(),
                                         Pixels, mode.function, size);
        }
        for (const BlendMode& mode : BlendModes()) {
            if (mode.name != "Normal" && mode.name != "Multiply") continue;
            benchmark::RegisterBenchmark(
                ("BlendPixelWithState/" + std::string(mode.name) + suffix).c_str(), PixelsWithState,
                mode.function, size);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
