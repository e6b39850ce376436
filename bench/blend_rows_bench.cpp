// The row loops on each instruction set, layer compositing and the standard modes, in pixels per
// second, beside baselines measured in the same run. All buffers are RGBA 32.
// - Layer/<dest>/<size>: BlendLayerRow Normal from an RGBA buffer, over a destination of random
//   alpha (Random) or an opaque one (Opaque). The random destination is restored before each
//   pass, outside the timing (compositing makes it more opaque every pass).
// - LayerBaseline/Opaque/<size>: BlendRow Normal from the same RGBA buffer over the same opaque
//   destination. Read Layer/Opaque over it (goal at most 1.1).
// - PixmanOver/Random/<size>: pixman's OVER of the same colours premultiplied, in the same format,
//   over the same random destination, restored the same way. Read Layer/Random over it (goal at
//   most 1.5).
// - Standard/<mode>/<size>: BlendRow of each standard mode, beside Standard/Multiply, the engine's
//   own Multiply row, and Pixman/<mode>, pixman's operator of the same name (premultiplied source
//   and destination, the same format). Read each separable mode over the engine's Multiply (goal
//   at most 2) and over pixman's (goal at most 0.25).
// - Path/<path>/<size>: BlendRow Normal forced onto each instruction set this machine has, and
//   Floor/<size>: a loop that only reads the source, reads the destination and writes it back,
//   the memory-bandwidth floor of any row blend. Read Path/avx2 over Path/sse2 at 256 (goal at most
//   0.6) and Path/avx2 over Floor at 2048 (goal at most 1.3).
// Sizes: 256 x 256 (in cache) and 2048 x 2048 (16 MiB a buffer, not). Colours change from pixel
// to pixel with alpha 1..255 on the source, so no early exit is taken.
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
#include "tocklet/colour/simd.h"

namespace tocklet {
namespace {

constexpr int SIZES[] = {256, 2048};

using blend_detail::Div255;

// A size x size RGBA buffer of random colours; alpha as given (-1: random, else that value).
std::shared_ptr<PixelBuffer> Buffer(int size, int alpha, uint32_t seed) {
    auto buffer = PixelBuffer::Create(size, size, PixelFormat::RGBA32);
    std::mt19937 random(seed);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint32_t c = random();
            if (alpha >= 0) c = (c & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
            buffer->SetPixel(x, y, c);
        }
    }
    return buffer;
}

// The source: alpha 1..255.
std::shared_ptr<PixelBuffer> Source(int size) {
    auto buffer = Buffer(size, -1, 42);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            buffer->PixelAddress(x, y)[3] |= 1;
    }
    return buffer;
}

// The same buffer premultiplied, as pixman takes it (RGBA bytes are its a8b8g8r8 here).
std::vector<uint32_t> Premultiplied(const PixelBuffer& buffer) {
    std::vector<uint32_t> out(static_cast<std::size_t>(buffer.width()) * buffer.height());
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            const uint8_t* p = buffer.PixelAddress(x, y);
            const int a = p[3];
            const auto times = [a](int v) { return static_cast<uint32_t>(Div255(v * a)); };
            out[static_cast<std::size_t>(y) * buffer.width() + x] =
                static_cast<uint32_t>(a) << 24 | times(p[2]) << 16 | times(p[1]) << 8 | times(p[0]);
        }
    }
    return out;
}

pixman_image_t* PixmanImage(uint32_t* bits, int size) {
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, size, size, bits, size * 4);
}

void Restore(PixelBuffer& buffer, const PixelBuffer& from) {
    std::memcpy(buffer.data(), from.data(), buffer.pitch() * buffer.height());
}

void Layer(benchmark::State& state, bool opaque, int size) {
    auto source = Source(size);
    auto start = Buffer(size, opaque ? 255 : -1, 7);
    auto dest = Buffer(size, opaque ? 255 : -1, 7);
    const BlendState settings(BlendNormal, -1);
    for (auto _ : state) {
        if (!opaque) {
            state.PauseTiming();
            Restore(*dest, *start);
            state.ResumeTiming();
        }
        for (int y = 0; y < size; ++y)
            BlendLayerRow(settings, *source, 0, y, *dest, 0, y, size, 255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void LayerBaseline(benchmark::State& state, int size) {
    auto source = Source(size);
    auto dest = Buffer(size, 255, 7);
    const BlendState settings(BlendNormal, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y)
            BlendRow(settings, *source, 0, y, *dest, 0, y, size, 255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void PixmanOverRandom(benchmark::State& state, int size) {
    auto source = Source(size);
    std::vector<uint32_t> colours = Premultiplied(*source);
    auto start = Buffer(size, -1, 7);
    std::vector<uint32_t> start_bits = Premultiplied(*start), dest_bits = start_bits;
    pixman_image_t* src = PixmanImage(colours.data(), size);
    pixman_image_t* dst = PixmanImage(dest_bits.data(), size);
    for (auto _ : state) {
        state.PauseTiming();
        dest_bits = start_bits;
        state.ResumeTiming();
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size, size);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    state.SetItemsProcessed(state.iterations() * size * size);
}

// BlendRow from ARGB words, as the tool's rows and blend_bench's are.
std::vector<uint32_t> Words(const PixelBuffer& buffer) {
    std::vector<uint32_t> out(static_cast<std::size_t>(buffer.width()) * buffer.height());
    for (int y = 0; y < buffer.height(); ++y)
        buffer.GetRow(0, y, buffer.width(), &out[static_cast<std::size_t>(y) * buffer.width()]);
    return out;
}

void Standard(benchmark::State& state, BlendFunction mode, int size) {
    const std::vector<uint32_t> colours = Words(*Source(size));
    auto dest = Buffer(size, -1, 7);
    const BlendState settings(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y)
            BlendRow(settings, &colours[static_cast<std::size_t>(y) * size], *dest, 0, y, size,
                     255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

void Pixman(benchmark::State& state, pixman_op_t op, int size) {
    std::vector<uint32_t> colours = Premultiplied(*Source(size));
    std::vector<uint32_t> dest_bits = Premultiplied(*Buffer(size, -1, 7));
    pixman_image_t* src = PixmanImage(colours.data(), size);
    pixman_image_t* dst = PixmanImage(dest_bits.data(), size);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, size, size);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
    state.SetItemsProcessed(state.iterations() * size * size);
}

void OnPath(benchmark::State& state, SimdPath path, int size) {
    const SimdPath before = ActiveSimdPath();
    UseSimdPath(path);
    const std::vector<uint32_t> colours = Words(*Source(size));
    auto dest = Buffer(size, -1, 7);
    const BlendState settings(BlendNormal, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y)
            BlendRow(settings, &colours[static_cast<std::size_t>(y) * size], *dest, 0, y, size,
                     255);
        benchmark::ClobberMemory();
    }
    UseSimdPath(before);
    state.SetItemsProcessed(state.iterations() * size * size);
}

// Reads the source and the destination and writes the destination, as any blend must.
void Floor(benchmark::State& state, int size) {
    const std::vector<uint32_t> colours = Words(*Source(size));
    auto dest = Buffer(size, -1, 7);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            const uint32_t* s = &colours[static_cast<std::size_t>(y) * size];
            auto* d = reinterpret_cast<uint32_t*>(dest->Row(y));
            for (int x = 0; x < size; ++x)
                d[x] |= s[x];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

struct StandardMode {
    const char* name;
    pixman_op_t op;
};
constexpr StandardMode STANDARD[] = {
    {"W3CNormal", PIXMAN_OP_OVER},
    {"W3CMultiply", PIXMAN_OP_MULTIPLY},
    {"W3CScreen", PIXMAN_OP_SCREEN},
    {"W3COverlay", PIXMAN_OP_OVERLAY},
    {"W3CDarken", PIXMAN_OP_DARKEN},
    {"W3CLighten", PIXMAN_OP_LIGHTEN},
    {"W3CColorDodge", PIXMAN_OP_COLOR_DODGE},
    {"W3CColorBurn", PIXMAN_OP_COLOR_BURN},
    {"W3CHardLight", PIXMAN_OP_HARD_LIGHT},
    {"W3CSoftLight", PIXMAN_OP_SOFT_LIGHT},
    {"W3CDifference", PIXMAN_OP_DIFFERENCE},
    {"W3CExclusion", PIXMAN_OP_EXCLUSION},
    {"W3CHue", PIXMAN_OP_HSL_HUE},
    {"W3CSaturation", PIXMAN_OP_HSL_SATURATION},
    {"W3CColor", PIXMAN_OP_HSL_COLOR},
    {"W3CLuminosity", PIXMAN_OP_HSL_LUMINOSITY},
};

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    using namespace tocklet;
    for (const int size : SIZES) {
        std::string suffix = "/";
        suffix += std::to_string(size);
        benchmark::RegisterBenchmark(("Layer/Random" + suffix).c_str(), Layer, false, size);
        benchmark::RegisterBenchmark(("PixmanOver/Random" + suffix).c_str(), PixmanOverRandom,
                                     size);
        benchmark::RegisterBenchmark(("Layer/Opaque" + suffix).c_str(), Layer, true, size);
        benchmark::RegisterBenchmark(("LayerBaseline/Opaque" + suffix).c_str(), LayerBaseline,
                                     size);
        benchmark::RegisterBenchmark(("Standard/Multiply" + suffix).c_str(), Standard,
                                     FindBlendMode("Multiply")->function, size);
        for (const StandardMode& mode : STANDARD) {
            benchmark::RegisterBenchmark(("Standard/" + std::string(mode.name) + suffix).c_str(),
                                         Standard, FindBlendMode(mode.name)->function, size);
            benchmark::RegisterBenchmark(("Pixman/" + std::string(mode.name) + suffix).c_str(),
                                         Pixman, mode.op, size);
        }
        for (const SimdPath path :
             {SimdPath::Portable, SimdPath::SSE2, SimdPath::AVX2, SimdPath::AVX512}) {
            if (!SimdPathAvailable(path)) continue;
            benchmark::RegisterBenchmark(
                ("Path/" + std::string(SimdPathName(path)) + suffix).c_str(), OnPath, path, size);
        }
        benchmark::RegisterBenchmark(("Floor" + suffix).c_str(), Floor, size);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
