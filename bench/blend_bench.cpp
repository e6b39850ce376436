// BlendPixel over an RGBA 32 buffer for every mode in the table, in pixels per second, beside a
// baseline measured in the same run: a plain loop doing the same normal blend inlined. For Normal
// (the straight path) and Multiply (the path through the mode's function) also BlendPixel with a
// BlendState of the caller's own instead of the process-wide settings.
//
// Sizes: 256 x 256 (256 KiB, stays in cache) and 2048 x 2048 (16 MiB, does not). The source colour
// changes from pixel to pixel and its alpha runs over 1..255, so that no early exit of the engine
// is taken and the mix is done in full on every pixel.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {
namespace {

constexpr int kSizes[] = {256, 2048};

// 4096 source colours with alpha 1..255, looked up by pixel position.
const std::array<uint32_t, 4096>& SourceColours() {
    static const std::array<uint32_t, 4096> colours = [] {
        std::array<uint32_t, 4096> c{};
        std::mt19937 random(42);
        for (uint32_t& v : c)
            v = random() | 0x01000000u;
        return c;
    }();
    return colours;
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

void BlendBuffer(benchmark::State& state, BlendFunction mode, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours();
    SetBlendFunction(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                BlendPixel(*buffer, x, y, colours[(x + y * 7) & 4095], 255);
            }
        }
        benchmark::ClobberMemory();
    }
    SetBlendFunction(BlendNormal, -1);
    state.SetItemsProcessed(state.iterations() * size * size);
}

void BlendBufferWithState(benchmark::State& state, BlendFunction mode, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours();
    const BlendState settings(mode, -1);
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                BlendPixel(settings, *buffer, x, y, colours[(x + y * 7) & 4095], 255);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

// The normal blend at strength 255 with all flags, written out on the bytes of the buffer.
void InlinedNormal(benchmark::State& state, int size) {
    auto buffer = MakeBuffer(size);
    const auto& colours = SourceColours();
    for (auto _ : state) {
        for (int y = 0; y < size; ++y) {
            uint8_t* p = buffer->Row(y);
            for (int x = 0; x < size; ++x, p += 4) {
                const uint32_t c = colours[(x + y * 7) & 4095];
                const int a = static_cast<int>(c >> 24), inverse = 255 - a;
                if (a == 0) continue;
                p[3] = static_cast<uint8_t>(255 - inverse * (255 - p[3]) / 255);
                p[0] = static_cast<uint8_t>(
                    (static_cast<int>((c >> 16) & 255) * a + p[0] * inverse) / 255);
                p[1] = static_cast<uint8_t>(
                    (static_cast<int>((c >> 8) & 255) * a + p[1] * inverse) / 255);
                p[2] = static_cast<uint8_t>((static_cast<int>(c & 255) * a + p[2] * inverse) / 255);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    using namespace tocklet;
    for (int size : kSizes) {
        const std::string suffix = "/" + std::to_string(size);
        benchmark::RegisterBenchmark(("Baseline/InlinedNormal" + suffix).c_str(), InlinedNormal,
                                     size);
        for (const BlendMode& mode : BlendModes()) {
            benchmark::RegisterBenchmark(("BlendPixel/" + std::string(mode.name) + suffix).c_str(),
                                         BlendBuffer, mode.function, size);
        }
        for (const BlendMode& mode : BlendModes()) {
            if (mode.name != "Normal" && mode.name != "Multiply") continue;
            benchmark::RegisterBenchmark(
                ("BlendPixelWithState/" + std::string(mode.name) + suffix).c_str(),
                BlendBufferWithState, mode.function, size);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
