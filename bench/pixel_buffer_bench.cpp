// GetPixel and SetPixel choose the format's code for every pixel; the baselines call the format's
// Decode and Encode directly, so the ratio of the two is what choosing costs. Buffers of 256 by
// 256 pixels (64 Ki pixels: 64 KiB to 256 KiB, inside the second-level cache), every format.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {
namespace {

constexpr int SIZE = 256;

// A linear congruential sequence, wrapping modulo 2^32, gives every run the same varied pixels, so
// no format is measured on a constant buffer.
std::shared_ptr<PixelBuffer> Filled(PixelFormat format) {
    auto buffer = PixelBuffer::Create(SIZE, SIZE, format);
    uint32_t v = 0x12345678u;
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            v = v * 1664525u + 1013904223u;
            buffer->SetPixel(x, y, v);
        }
    }
    return buffer;
}

template <PixelFormat F>
void GetPixels(benchmark::State& state) {
    auto buffer = Filled(F);
    const PixelBuffer& pixels = *buffer;
    for (auto _ : state) {
        // The sum may wrap, since it only has to be used: handing it over once per pass keeps the
        // 65,536 reads alive without a barrier per pixel.
        uint32_t sum = 0;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x)
                sum += pixels.GetPixel(x, y);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

template <PixelFormat F>
void DecodeBaseline(benchmark::State& state) {
    auto buffer = Filled(F);
    const PixelBuffer& pixels = *buffer;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int y = 0; y < SIZE; ++y) {
            // F is a template argument, so the format is settled at compile time, and the row's
            // address is fetched once for its 256 pixels.
            const uint8_t* row = pixels.Row(y);
            for (int x = 0; x < SIZE; ++x)
                sum += PixelBuffer::Decode<F>(row + x * BytesPerPixel(F));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

template <PixelFormat F>
void SetPixels(benchmark::State& state) {
    auto buffer = Filled(F);
    PixelBuffer& pixels = *buffer;
    // v runs on across passes, and each step adds 7, 5, 3 and 1 to its four bytes, plus any carry,
    // so neighbouring pixels differ in every byte of the value passed in.
    uint32_t v = 1;
    for (auto _ : state) {
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x)
                pixels.SetPixel(x, y, v += 0x01030507u);
        }
        // Nothing reads the buffer afterwards; this barrier makes the compiler treat the stores as
        // seen, or it could drop them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

template <PixelFormat F>
void EncodeBaseline(benchmark::State& state) {
    auto buffer = Filled(F);
    PixelBuffer& pixels = *buffer;
    uint32_t v = 1;
    for (auto _ : state) {
        for (int y = 0; y < SIZE; ++y) {
            uint8_t* row = pixels.Row(y);
            for (int x = 0; x < SIZE; ++x)
                PixelBuffer::Encode<F>(row + x * BytesPerPixel(F), v += 0x01030507u);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

// Each baseline is registered just before the call it is compared with, so the pairs stand
// together in the output.
#define PIXEL_BENCHMARKS(F)                    \
    BENCHMARK(DecodeBaseline<PixelFormat::F>); \
    BENCHMARK(GetPixels<PixelFormat::F>);      \
    BENCHMARK(EncodeBaseline<PixelFormat::F>); \
    BENCHMARK(SetPixels<PixelFormat::F>)

PIXEL_BENCHMARKS(Grey8);
PIXEL_BENCHMARKS(Alpha8);
PIXEL_BENCHMARKS(BGR24);
PIXEL_BENCHMARKS(RGB24);
PIXEL_BENCHMARKS(BGRA32);
PIXEL_BENCHMARKS(RGBA32);

}  // namespace
}  // namespace tocklet

BENCHMARK_MAIN();
