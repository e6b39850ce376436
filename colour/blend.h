// The blend engine: mixes a source colour into a destination colour, both packed ARGB (alpha in
// bits 24..31, red 16..23, green 8..15, blue 0..7), through a replaceable blend function, a
// strength and a set of channel flags.
//
// A blend function (a blend mode) sees only the red, green and blue channels of the two colours,
// each 0..255, and writes three results that must lie in 0..255: the engine neither clamps nor
// masks them. The engine then mixes each selected channel by the effective alpha:
//   a = source alpha scaled by strength / 255 (255 leaves it as it is, above 255 caps at 255)
//   channel = (mode result * a + destination * (255 - a)) / 255
//   alpha   = 255 - (255 - a) * (255 - destination alpha) / 255   (when BLEND_ALPHA is set)
// The current blend function and the default flags are process-wide: BlendNormal and 15 at start.
// A BlendState holds the same two settings for one caller: the overloads that take one blend with
// it and never read the process-wide settings, so threads that each hold their own state can blend
// with different modes at once. The process-wide settings are a BlendState themselves, and the
// functions without one use it.
//
// Layer compositing (BlendLayerARGB, BlendLayerPixel) lays a source over a destination the way an
// image editor lays one layer over another: the destination's alpha counts too, so a transparent
// destination takes the source's colour rather than darkening it towards its own invisible one.
//
// Rows: BlendRow and BlendCoverageRow blend a run of pixels along one row of a buffer in one call,
// with the same bytes as BlendPixel on each pixel in turn but the mode, the flags and the buffer's
// format looked at once per call instead of once per pixel (see below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// A blend mode: source channels r1, g1, b1 and destination channels r2, g2, b2 in, the three
// result channels out through r, g, b.
using BlendFunction = void (*)(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g,
                               int& b);

// The blend flags: which channels are mixed, and whether the alpha becomes the union of the two.
inline constexpr int BLEND_BLUE = 1, BLEND_GREEN = 2, BLEND_RED = 4, BLEND_ALPHA = 8;
// All four flags: the default flags at start, and what -1 stands for in SetBlendFunction.
inline constexpr int BLEND_ALL = 15;

// s: the result is the source colour.
void BlendNormal(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b);

namespace blend_detail {
// The row loops of one blend mode (colour/blend_row_kernels.h): a BlendState looks its mode's set
// up once, when it is set, so that a row call finds it without a search.
struct RowKernels;
// BlendNormal's set, which a state holds from the start.
extern const RowKernels NORMAL_ROW_KERNELS;
// The set for `function`: its own inlined loops for a mode of the table, loops that call the
// function per pixel otherwise.
const RowKernels* RowKernelsFor(BlendFunction function);
}  // namespace blend_detail

// A blend function and default flags, as SetBlendFunction sets them for the whole process.
// Reading one from several threads at once is safe; changing it while another thread blends with
// it is not.
class BlendState {
  public:
    // BlendNormal and all flags, as the process starts.
    constexpr BlendState() = default;
    // `blend` and `default_flags` as Set takes them.
    explicit BlendState(BlendFunction blend, int default_flags = -1) { Set(blend, default_flags); }
    // Replaces both settings together; a null function means BlendNormal, flags -1 mean 15.
    void Set(BlendFunction blend, int default_flags) {
        function_ = blend ? blend : BlendNormal;
        flags_ = default_flags == -1 ? BLEND_ALL : default_flags;
        normal_ = function_ == BlendNormal;
        rows_ = blend_detail::RowKernelsFor(function_);
    }
    // The blend function (never null).
    constexpr BlendFunction function() const { return function_; }
    // The default flags, which flags -1 stand for.
    constexpr int flags() const { return flags_; }
    // Whether the function is BlendNormal, which the engine blends on a straight path.
    constexpr bool normal() const { return normal_; }
    // The row loops of the function, for the row functions below.
    constexpr const blend_detail::RowKernels* row_kernels() const { return rows_; }

  private:
    BlendFunction function_ = BlendNormal;
    int flags_ = BLEND_ALL;
    bool normal_ = true;
    const blend_detail::RowKernels* rows_ = &blend_detail::NORMAL_ROW_KERNELS;
};

// Makes `function` the current blend function and `flags` the default flags (-1 means 15); both
// are replaced together. A null function restores BlendNormal. Returns 0.
int SetBlendFunction(BlendFunction function, int flags);
// The current blend function (BlendNormal at start).
BlendFunction CurrentBlendFunction();
// The default blend flags (15 at start).
int DefaultBlendFlags();

// Blends `source` into `destination` with the current blend function. A strength of 255 applies
// the source alpha as it is; 0 or less returns the destination unchanged. Flags -1 take the
// default flags; a zero effective alpha or zero flags return the destination unchanged and do not
// call the blend function.
uint32_t BlendARGB(uint32_t source, uint32_t destination, int strength, int flags);

// Blends `colour` into pixel (x, y) of `target` with BlendARGB and the default flags, reading and
// writing the pixel as ARGB in the buffer's own format. (x, y) must lie inside the buffer.
void BlendPixel(PixelBuffer& target, int x, int y, uint32_t colour, int strength);

// BlendARGB and BlendPixel with the blend function and default flags of `state` instead of the
// process-wide ones; everything else exactly as above.
uint32_t BlendARGB(const BlendState& state, uint32_t source, uint32_t destination, int strength,
                   int flags);
void BlendPixel(const BlendState& state, PixelBuffer& target, int x, int y, uint32_t colour,
                int strength);

// Composites `source` over `destination` as layers, with the W3C compositing general formula.
// With a the effective source alpha (as in BlendARGB), b the destination alpha, s, d the source
// and destination channels and m the mode's result for the pair:
//   the source colour first takes in the backdrop:  s' = ((255 - b) s + b m) / 255
//   then lies over it (source-over), each channel:  (a s' + b (255 - a) d / 255) / (a + b (255 - a)
//   / 255)
//     = (a ((255 - b) s + b m) + b (255 - a) d) / (255 a + b (255 - a)), rounded to nearest
//   and the alpha, as BlendARGB's:                  255 - (255 - a) (255 - b) / 255
// The flags choose channels as in BlendARGB: a channel left out keeps the destination's value.
// An opaque destination (b = 255) gives BlendARGB's result bit for bit: the formula reduces to the
// engine's mix there, which truncates where the formula rounds, and the engine's bytes are what
// existing images were made with. A zero effective alpha or zero flags return the destination.
// Flags -1 take the state's default flags.
uint32_t BlendLayerARGB(const BlendState& state, uint32_t source, uint32_t destination,
                        int strength, int flags);

// BlendLayerARGB into pixel (x, y) of `target` with the state's default flags, reading and
// writing the pixel as ARGB in the buffer's own format; a pixel that is opaque there is blended
// by BlendPixel itself. (x, y) must lie inside the buffer.
void BlendLayerPixel(const BlendState& state, PixelBuffer& target, int x, int y, uint32_t colour,
                     int strength);

// ---- Rows.
//
// Each row function blends a run of `count` pixels into row y of `target`, columns x to
// x + count - 1, and leaves exactly the bytes that BlendPixel(state, target, x + i, y, colour_i,
// strength) would leave called for i = 0, 1, ..., count - 1 in turn: the same mode, the state's
// default flags, the same strength, in any of the six formats. What differs is the cost: the mode,
// the flags, the strength's special cases and the buffer's format are resolved once per call, and
// for most modes the formula is inlined into the loop. The exceptions, which call the mode's
// function once per pixel from the loop instead: the colour-space modes (their conversions cost
// far more than the call), and any BlendFunction that is not in the table of blend_modes.h.
// RGBA 32 and BGRA 32 are blended in place; the other formats (and BGRA 32 with a function
// outside the table) go through ARGB in runs of 256 pixels.
// The inlined loops, and the lane kernels of Normal, the simple per-channel modes and the
// separable standard modes (on the instruction set colour/simd.h chooses), are in the
// tocklet_blend_rows library: a program that does not link it gets the same bytes from loops that
// call the mode's function for every mode.
// Nothing happens for count <= 0; otherwise the run must lie inside the buffer (not checked).
//
// To replace a loop of BlendPixel(*dest, x, y, source->GetPixel(x, y), strength) over a whole
// image after SetBlendFunction(mode, flags):
//   const BlendState state(mode, flags);
//   for (int y = 0; y < dest->height(); ++y)
//       BlendRow(state, *source, 0, y, *dest, 0, y, dest->width(), strength);
// Rows are independent of each other, so threads may blend different rows of one buffer with one
// shared state.

// colour_i = source[i], packed ARGB. `source` must not point into the run of `target`.
void BlendRow(const BlendState& state, const uint32_t* source, PixelBuffer& target, int x, int y,
              int count, int strength);
// colour_i = source.GetPixel(sx + i, sy): the source run read in its own format, which must lie
// inside `source`. `source` may be `target` itself only where the two runs do not overlap.
void BlendRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
              PixelBuffer& target, int x, int y, int count, int strength);
// One colour over per-pixel coverage, as text is drawn: colour_i is `colour` with its alpha
// replaced by coverage[i * coverage_step] where that is smaller (the colour's alpha caps it; what
// Font::getpixel gives for a glyph pixel of that alpha). A step of 1 reads an 8-bit mask, 4 from
// the alpha byte of a 32-bit row reads its alphas, 0 repeats one value. The coverage must not lie
// in the run of `target`.
void BlendCoverageRow(const BlendState& state, uint32_t colour, const uint8_t* coverage,
                      std::ptrdiff_t coverage_step, PixelBuffer& target, int x, int y, int count,
                      int strength);

// Layer compositing along a row: leaves exactly the bytes that BlendLayerPixel(state, target,
// x + i, y, source.GetPixel(sx + i, sy), strength) would leave called for i = 0, 1, ...,
// count - 1 in turn. Normal and W3CNormal composite straight between a source and a target that
// are each RGBA 32 or BGRA 32, in place, on lanes and without dividing; the other modes with lane
// kernels composite whole blocks of pixels in lanes over any destination alpha; otherwise runs of
// destination pixels that are opaque go through BlendRow's loops (as BlendLayerPixel sends them
// to BlendPixel) and the others are composited one by one with BlendLayerARGB. The source run
// must lie inside `source`, and `source` may be `target` itself only where the two runs do not
// overlap. Nothing happens for count <= 0; otherwise the run must lie inside `target` (not
// checked).
void BlendLayerRow(const BlendState& state, const PixelBuffer& source, int sx, int sy,
                   PixelBuffer& target, int x, int y, int count, int strength);

// The same with the process-wide blend function and default flags.
void BlendRow(const uint32_t* source, PixelBuffer& target, int x, int y, int count, int strength);
void BlendRow(const PixelBuffer& source, int sx, int sy, PixelBuffer& target, int x, int y,
              int count, int strength);
void BlendCoverageRow(uint32_t colour, const uint8_t* coverage, std::ptrdiff_t coverage_step,
                      PixelBuffer& target, int x, int y, int count, int strength);

}  // namespace tocklet
