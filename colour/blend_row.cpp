// The row functions of the blend engine: the calls that pick a mode's loops once per row, and the
// loops that call the mode's function per pixel, which every mode can run on.
//
// The loops with each mode's formula inlined, and the lane kernels, live in the
// tocklet_blend_rows library (blend_row_dispatch.cpp and the files it gathers): a program that
// blends rows links it and gets them. Without it, as in the clock, which never blends a row, the
// weak definitions below stand in: every mode then runs on the calling loops, which leave the same
// bytes, only slower, and the library's largest code is not built at all.
#include <algorithm>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_row_kernels.h"
#include "tocklet/colour/blend_row_loops.h"

namespace tocklet {

namespace blend_detail {

// The loops that call the function. BGRA 32 goes through ARGB words here, as BlendPixel does, so
// that a function of the caller's own that breaks the 0..255 contract spills exactly as there.
constexpr RowKernels CALLED = {
    {PixelsKernel<RgbaBytes, Called>, nullptr, PixelsKernel<ArgbWords, Called>},
    {CoverageKernel<RgbaBytes, Called>, nullptr, CoverageKernel<ArgbWords, Called>},
};
extern const RowKernels CALLED_ROW_KERNELS = CALLED;

// Stand-ins for tocklet_blend_rows' own, which take their place where it is linked.
[[gnu::weak]] extern const RowKernels NORMAL_ROW_KERNELS = CALLED;
[[gnu::weak]] const RowKernels* RowKernelsFor(BlendFunction) {
    return &CALLED_ROW_KERNELS;
}

}  // namespace blend_detail

using namespace blend_detail;

namespace {

// Pixels staged through ARGB words, for the formats without an in-place loop.
constexpr int STAGE = 256;

// The layout of target's run for the in-place loops: 0 RGBA 32, 1 BGRA 32; -1 goes through words.
int InPlaceLayout(const RowKernels& kernels, PixelFormat format) {
    if (format == PixelFormat::RGBA32) return 0;
    if (format == PixelFormat::BGRA32 && kernels.pixels[1]) return 1;
    return -1;
}

bool ChangesNothing(const BlendState& state, int count, int strength) {
    return count <= 0 || strength <= 0 || state.flags() == 0;
}

// The layout of a 32-bit buffer for the layer loops straight between two buffers: 0 RGBA 32,
// 1 BGRA 32, -1 any other format.
int Layout32(PixelFormat format) {
    if (format == PixelFormat::RGBA32) return 0;
    if (format == PixelFormat::BGRA32) return 1;
    return -1;
}

}  // namespace

void BlendRow(const BlendState& state, const uint32_t* source, PixelBuffer& target, int x, int y,
              int count, int strength) {
    if (ChangesNothing(state, count, strength)) return;
    const RowKernels& kernels = *state.row_kernels();
    const int layout = InPlaceLayout(kernels, target.format());
    if (layout >= 0) {
        kernels.pixels[layout](state.function(), source, target.PixelAddress(x, y), count, strength,
                               state.flags());
        return;
    }
    uint32_t words[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        target.GetRow(x + done, y, n, words);
        kernels.pixels[2](state.function(), source + done, words, n, strength, state.flags());
        target.SetRow(x + done, y, n, words);
    }
}

void BlendRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
              PixelBuffer& target, int x, int y, int count, int strength) {
    if (ChangesNothing(state, count, strength)) return;
    uint32_t colours[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        source.GetRow(sx + done, sy, n, colours);
        BlendRow(state, colours, target, x + done, y, n, strength);
    }
}

void BlendCoverageRow(const BlendState& state, uint32_t colour, const uint8_t* coverage,
                      std::ptrdiff_t coverage_step, PixelBuffer& target, int x, int y, int count,
                      int strength) {
    if (ChangesNothing(state, count, strength)) return;
    const RowKernels& kernels = *state.row_kernels();
    const int layout = InPlaceLayout(kernels, target.format());
    if (layout >= 0) {
        kernels.coverage[layout](state.function(), colour, coverage, coverage_step,
                                 target.PixelAddress(x, y), count, strength, state.flags());
        return;
    }
    uint32_t words[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        target.GetRow(x + done, y, n, words);
        kernels.coverage[2](state.function(), colour, coverage + done * coverage_step,
                            coverage_step, words, n, strength, state.flags());
        target.SetRow(x + done, y, n, words);
    }
}

void BlendLayerRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
                   PixelBuffer& target, int x, int y, int count, int strength) {
    const RowKernels& kernels = *state.row_kernels();
    const int from = Layout32(source.format()), to = Layout32(target.format());
    if (count > 0 && from >= 0 && to >= 0 && kernels.layer_bytes[from][to]) {
        // Both rows as they lie, without staging: the mode's loop does what it can (all of it,
        // for most strengths), the code below the rest.
        const int done = kernels.layer_bytes[from][to](
            source.PixelAddress(sx, sy), target.PixelAddress(x, y), count, strength, state.flags());
        sx += done;
        x += done;
        count -= done;
    }
    const int layout = InPlaceLayout(kernels, target.format());
    uint32_t colours[STAGE], pixels[STAGE];
    for (int done = 0; done < count; done += STAGE) {
        const int n = std::min(STAGE, count - done);
        source.GetRow(sx + done, sy, n, colours);
        // The modes with a layer loop composite whole blocks of pixels in it, in place or
        // through ARGB words; the rest of the stage goes pixel by pixel below.
        int i = 0;
        if (kernels.layer[0] && layout >= 0) {
            i = kernels.layer[layout](state.function(), colours, target.PixelAddress(x + done, y),
                                      n, strength, state.flags());
        } else if (kernels.layer[0]) {
            target.GetRow(x + done, y, n, pixels);
            i = kernels.layer[2](state.function(), colours, pixels, n, strength, state.flags());
            if (i > 0) target.SetRow(x + done, y, i, pixels);
        }
        if (i == n) continue;
        // The destination as it was before this stage: every pixel is blended from its own
        // value alone, so which way each one goes is decided from these.
        target.GetRow(x + done + i, y, n - i, pixels + i);
        while (i < n) {
            int end = i;
            while (end < n && pixels[end] >> 24 == 255)
                ++end;
            if (end > i) {
                BlendRow(state, colours + i, target, x + done + i, y, end - i, strength);
                i = end;
                continue;
            }
            target.SetPixel(x + done + i, y,
                            BlendLayerARGB(state, colours[i], pixels[i], strength, -1));
            ++i;
        }
    }
}

void BlendRow(const uint32_t* source, PixelBuffer& target, int x, int y, int count, int strength) {
    BlendRow(ProcessBlendState(), source, target, x, y, count, strength);
}
void BlendRow(const PixelBuffer& source, int sx, int sy, PixelBuffer& target, int x, int y,
              int count, int strength) {
    BlendRow(ProcessBlendState(), source, sx, sy, target, x, y, count, strength);
}
void BlendCoverageRow(uint32_t colour, const uint8_t* coverage, std::ptrdiff_t coverage_step,
                      PixelBuffer& target, int x, int y, int count, int strength) {
    BlendCoverageRow(ProcessBlendState(), colour, coverage, coverage_step, target, x, y, count,
                     strength);
}

}  // namespace tocklet
