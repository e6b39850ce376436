// Layer stacks: any number of layers composited onto a base image in one pass, each with its own
// blend mode, strength, channel flags, place (an anchor and an offset, or tiled across the base)
// and mask.
//
// A stack gives exactly the bytes of compositing its layers one after the other, bottom to top,
// each with BlendLayerRow (or BlendRow for ComposeOptions::engine) over the part of the base the
// layer covers: the same as running the pairwise blend once per layer, the result of one run being
// the base of the next. What the stack saves is the passes: the base is walked once, row by row,
// every layer applied to a row before the next row, and the rows spread over the cores.
//
// A mask multiplies its layer's alpha before blending: with m the mask pixel's value (below) and
// a the layer pixel's alpha, the layer pixel blends with alpha round(a × m / 255). The value of a
// mask pixel is its grey level (GreyOf, so a grey image's own value) times its alpha / 255,
// rounded to nearest: a grey image's values as they are, a transparent part of an RGBA mask 0.
//
// Usage:
//   ComposeLayer logo;
//   logo.pixels = logo_image;
//   logo.gravity = Gravity::SouthEast;
//   logo.x = logo.y = 16;             // 16 pixels in from the bottom-right corner
//   logo.strength = 153;              // 60 %
//   ComposeLayers(*photo, {logo});
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tocklet/colour/blend.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/rows.h"

namespace tocklet {

// The point of the base a layer is anchored to, and the corner or edge of the layer that goes
// there: NorthWest puts the layer's top-left corner at the base's top-left corner, Centre the
// layer's centre on the base's, SouthEast its bottom-right corner on the base's.
enum class Gravity : uint8_t {
    NorthWest,
    North,
    NorthEast,
    West,
    Centre,
    East,
    SouthWest,
    South,
    SouthEast
};

// The gravity called `name`, ignoring ASCII case: "north-west", "north", "north-east", "west",
// "centre" (or "center"), "east", "south-west", "south", "south-east"; none for anything else.
std::optional<Gravity> GravityNamed(std::string_view name);
// The names GravityNamed takes, one per gravity in the order of the enumeration ("centre" for
// Centre).
std::span<const std::string_view> GravityNames();

// Where a layer's top-left corner lands on the base, in the base's columns and rows.
struct LayerOrigin {
    int64_t x = 0;
    int64_t y = 0;
};

// The origin of a layer of layer_width × layer_height anchored by `gravity` on a base of
// base_width × base_height, offset by (x, y) inwards from the anchor: rightwards from a west
// anchor, leftwards from an east one, rightwards from a centred column; downwards from a north
// anchor, upwards from a south one, downwards from a centred row. Centring halves the difference
// of the sizes rounded down (towards minus infinity when the layer is the larger).
LayerOrigin PlaceLayer(Gravity gravity, int64_t x, int64_t y, int layer_width, int layer_height,
                       int base_width, int base_height);

// One layer of a stack.
struct ComposeLayer {
    // The layer's pixels, in any format (read as ARGB as GetPixel reads them). One of `pixels`
    // and `rows` is required; a tiled layer needs `pixels`.
    std::shared_ptr<const PixelBuffer> pixels;
    // Or the layer's rows, read as the base's rows reach them (by the streaming ComposeLayers
    // alone), so that a layer costs a band of its rows, not the whole of it.
    std::shared_ptr<RowSource> rows;
    // The blend mode; a null one means BlendNormal.
    BlendFunction mode = BlendNormal;
    // As BlendLayerRow's strength: 255 applies the alpha as it is, 0 leaves the base unchanged.
    int strength = 255;
    // As BlendState's flags: the channels mixed; -1 means all four.
    int flags = -1;
    // The anchor and the offset from it, as PlaceLayer takes them.
    Gravity gravity = Gravity::NorthWest;
    int64_t x = 0;
    int64_t y = 0;
    // Repeats the layer across the whole base in both directions from its placed origin.
    bool tile = false;
    // Multiplies the layer's alpha, as described at the top; of the layer's size. None: no mask.
    std::shared_ptr<const PixelBuffer> mask;
    // Or the mask's rows, read beside the layer's `rows` (with `rows` alone).
    std::shared_ptr<RowSource> mask_rows;
};

// How a stack is composited.
struct ComposeOptions {
    // Blends every pixel with the engine's mix (BlendRow), which ignores the base's alpha,
    // instead of compositing layers (BlendLayerRow), for the whole stack.
    bool engine = false;
    // Blends in linear light (colour/linear_blend.h: BlendLinearARGB for each pixel), for the
    // whole stack; every layer's mode must then be Normal or a standard one.
    bool linear = false;
    // Told, from the thread that called ComposeLayers, how many of the base's rows are finished
    // and how many there are in all, after each group of rows; none: not told.
    std::function<void(int64_t rows_done, int64_t rows)> progress;
};

// A stack made ready for compositing onto bases of one size: layers placed, masks applied. It
// holds its layers' pixels (shared) and, for masked layers, a copy with the mask applied. Reading
// it from several threads at once is safe.
class LayerStack {
  public:
    // Throws std::invalid_argument when a layer has no pixels, a mask's size differs from its
    // layer's ("the mask is 3 × 2, not the layer's 4 × 4"), the strength is negative, the flags
    // are not -1 or 0..15, a size is negative, or with `linear` a mode has no linear form.
    LayerStack(std::span<const ComposeLayer> layers, int base_width, int base_height,
               const ComposeOptions& options = {});
    ~LayerStack();
    LayerStack(const LayerStack&) = delete;
    LayerStack& operator=(const LayerStack&) = delete;

    int base_width() const { return base_width_; }
    int base_height() const { return base_height_; }

    // Composites every layer onto `band`, which holds the base's rows top to top +
    // band.height() - 1 in its first base_width() columns (in any format, blended in place as
    // the row functions blend it). Rows of the band outside the base are left alone. The rows
    // are spread over the cores; bytes never depend on how.
    void ComposeBand(PixelBuffer& band, int64_t top) const;
    // ComposeBand on rows [first, last) of `band` alone, on the calling thread.
    void ComposeRows(PixelBuffer& band, int64_t top, int first, int last) const;

    // For layers given by their rows: reads the rows that the base's rows top to top + count - 1
    // need (skipping those above them), so that ComposeBand can blend that band. Bands must
    // come from the top down, each at most band_rows() high. Throws what the rows' sources throw.
    void ReadLayerRows(int64_t top, int count);
    // Reads the rest of every layer's rows, so that a source damaged below what the base needed
    // fails as a whole read would.
    void ReadRemainingRows();
    // The tallest band ReadLayerRows takes: the band height given to the constructor.
    int band_rows() const { return band_rows_; }

    // A stack whose layers given by rows keep a band of `band_rows` rows each.
    LayerStack(std::span<const ComposeLayer> layers, int base_width, int base_height,
               const ComposeOptions& options, int band_rows);

  private:
    struct Layer;
    int base_width_;
    int base_height_;
    bool engine_;
    bool linear_;
    int band_rows_;
    std::vector<Layer> layers_;
};

// Composites `layers` onto `base` in place, bottom (the first) to top: exactly the bytes of
// BlendLayerRow (BlendRow with options.engine) applied for each layer in turn over the rows and
// columns it covers, with the layer's mode, flags and strength, after its mask. Throws as
// LayerStack does.
void ComposeLayers(PixelBuffer& base, std::span<const ComposeLayer> layers,
                   const ComposeOptions& options = {});

// The rows of a band the streaming ComposeLayers takes for a base `width` pixels wide: about a
// million pixels, from 16 to 1024 rows.
int ComposeBandRows(int width);

// The same stack from rows to rows: `base` read a band of rows at a time (ComposeBandRows), each
// band composited (layers given by `rows` read as the band needs them) and given to `out` in
// RGBA 32, then out.Finish(). Memory grows with the width of the base and of the layers given by
// rows, not with any height; the rows given to `out` are those ComposeLayers on the whole base
// (converted to RGBA 32) leaves. `options.progress` is told after each band. Throws as
// LayerStack does, and what the sources and `out` throw (`out` is then left unfinished).
void ComposeLayers(RowSource& base, std::span<const ComposeLayer> layers,
                   const ComposeOptions& options, RowSink& out);

// The mask value of ARGB pixel `argb`: round(GreyOf(argb) × alpha / 255).
constexpr int MaskValue(uint32_t argb) {
    return static_cast<int>((GreyOf(argb) * (argb >> 24) + 127u) / 255u);
}

// `layer` (any format) as RGBA 32 with each pixel's alpha multiplied by its mask value, rounded to
// nearest; `mask` must have the layer's size.
std::shared_ptr<PixelBuffer> ApplyMask(const PixelBuffer& layer, const PixelBuffer& mask);

}  // namespace tocklet
