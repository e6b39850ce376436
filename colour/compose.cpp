#include "tocklet/colour/compose.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "tocklet/platform/bands.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

constexpr std::array<std::string_view, 9> GRAVITY_NAMES = {"north-west", "north",  "north-east",
                                                           "west",       "centre", "east",
                                                           "south-west", "south",  "south-east"};

// a mod b for b > 0, in 0..b-1 whatever the sign of a.
int64_t FloorMod(int64_t a, int64_t b) {
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// a / b rounded towards minus infinity, for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b < 0 ? 1 : 0);
}

// Where an anchor of `gravity` lies along one axis: 0 at the start, 1 centred, 2 at the end.
int ColumnOf(Gravity gravity) {
    return static_cast<int>(gravity) % 3;
}
int RowOf(Gravity gravity) {
    return static_cast<int>(gravity) / 3;
}

// The origin along one axis of a layer of `size` on a base of `base` at anchor `side` (0, 1, 2)
// with the inward `offset`.
int64_t PlaceAxis(int side, int64_t offset, int64_t size, int64_t base) {
    if (side == 0) return offset;
    if (side == 1) return FloorDiv(base - size, 2) + offset;
    return base - size - offset;
}

std::string SizeText(const PixelBuffer& pixels) {
    return std::to_string(pixels.width()) + " \u00d7 " + std::to_string(pixels.height());
}

}  // namespace

std::optional<Gravity> GravityNamed(std::string_view name) {
    for (std::size_t i = 0; i < GRAVITY_NAMES.size(); ++i) {
        if (SameIgnoringCase(name, GRAVITY_NAMES[i])) return static_cast<Gravity>(i);
    }
    if (SameIgnoringCase(name, "center")) return Gravity::Centre;
    return std::nullopt;
}

std::span<const std::string_view> GravityNames() {
    return GRAVITY_NAMES;
}

LayerOrigin PlaceLayer(Gravity gravity, int64_t x, int64_t y, int layer_width, int layer_height,
                       int base_width, int base_height) {
    return {PlaceAxis(ColumnOf(gravity), x, layer_width, base_width),
            PlaceAxis(RowOf(gravity), y, layer_height, base_height)};
}

std::shared_ptr<PixelBuffer> ApplyMask(const PixelBuffer& layer, const PixelBuffer& mask) {
    auto out = layer.Convert(PixelFormat::RGBA32);
    std::vector<uint32_t> values(static_cast<std::size_t>(mask.width()));
    for (int y = 0; y < out->height(); ++y) {
        mask.GetRow(0, y, mask.width(), values.data());
        uint8_t* p = out->Row(y);
        for (int x = 0; x < out->width(); ++x, p += 4) {
            p[3] = static_cast<uint8_t>(
                (p[3] * static_cast<unsigned>(MaskValue(values[x])) + 127u) / 255u);
        }
    }
    return out;
}

// A layer as the stack blends it: its state, its pixels (masked) and its origin on the base.
struct LayerStack::Layer {
    BlendState state;
    int strength;
    bool tile;
    std::shared_ptr<const PixelBuffer> pixels;
    LayerOrigin origin;
};

LayerStack::LayerStack(std::span<const ComposeLayer> layers, int base_width, int base_height,
                       const ComposeOptions& options)
    : base_width_(base_width), base_height_(base_height), engine_(options.engine) {
    if (base_width < 0 || base_height < 0) throw std::invalid_argument("negative base size");
    layers_.reserve(layers.size());
    for (const ComposeLayer& layer : layers) {
        if (!layer.pixels) throw std::invalid_argument("a layer has no pixels");
        if (layer.strength < 0) throw std::invalid_argument("a negative layer strength");
        if (layer.flags < -1 || layer.flags > BLEND_ALL) {
            throw std::invalid_argument("layer flags must be -1 or 0 to 15, not " +
                                        std::to_string(layer.flags));
        }
        std::shared_ptr<const PixelBuffer> pixels = layer.pixels;
        if (layer.mask) {
            if (layer.mask->width() != pixels->width() ||
                layer.mask->height() != pixels->height()) {
                throw std::invalid_argument("the mask is " + SizeText(*layer.mask) +
                                            ", not the layer's " + SizeText(*pixels));
            }
            pixels = ApplyMask(*pixels, *layer.mask);
        }
        layers_.push_back({BlendState(layer.mode, layer.flags), layer.strength, layer.tile, pixels,
                           PlaceLayer(layer.gravity, layer.x, layer.y, pixels->width(),
                                      pixels->height(), base_width, base_height)});
    }
}

LayerStack::~LayerStack() = default;

void LayerStack::ComposeRows(PixelBuffer& band, int64_t top, int first, int last) const {
    const auto blend = [&](const Layer& layer, int sx, int sy, int x, int y, int count) {
        if (engine_) {
            BlendRow(layer.state, *layer.pixels, sx, sy, band, x, y, count, layer.strength);
        } else {
            BlendLayerRow(layer.state, *layer.pixels, sx, sy, band, x, y, count, layer.strength);
        }
    };
    const int64_t width = std::min(base_width_, band.width());
    first = std::max(first, 0);
    last = std::min<int64_t>({last, band.height(), base_height_ - top});
    for (int row = first; row < last; ++row) {
        const int64_t y = top + row;
        for (const Layer& layer : layers_) {
            const int64_t w = layer.pixels->width(), h = layer.pixels->height();
            if (w == 0 || h == 0) continue;
            const int64_t ox = layer.origin.x, oy = layer.origin.y;
            if (layer.tile) {
                const int sy = static_cast<int>(FloorMod(y - oy, h));
                for (int64_t x = 0; x < width;) {
                    const int64_t sx = FloorMod(x - ox, w);
                    const int64_t count = std::min(w - sx, width - x);
                    blend(layer, static_cast<int>(sx), sy, static_cast<int>(x), row,
                          static_cast<int>(count));
                    x += count;
                }
                continue;
            }
            if (y < oy || y >= oy + h) continue;
            const int64_t left = std::max<int64_t>(0, ox);
            const int64_t right = std::min(width, ox + w);
            if (right <= left) continue;
            blend(layer, static_cast<int>(left - ox), static_cast<int>(y - oy),
                  static_cast<int>(left), row, static_cast<int>(right - left));
        }
    }
}

void LayerStack::ComposeBand(PixelBuffer& band, int64_t top) const {
    const int64_t rows = std::min<int64_t>(band.height(), base_height_ - top);
    RunInBands(0, rows, std::min(base_width_, band.width()) * static_cast<int64_t>(layers_.size()),
               [&](int64_t first, int64_t last) {
                   ComposeRows(band, top, static_cast<int>(first), static_cast<int>(last));
               });
}

void ComposeLayers(PixelBuffer& base, std::span<const ComposeLayer> layers,
                   const ComposeOptions& options) {
    const LayerStack stack(layers, base.width(), base.height(), options);
    if (!options.progress) {
        stack.ComposeBand(base, 0);
        return;
    }
    // Groups of about four million pixels between reports: often enough for a progress line to
    // move several times a second, rarely enough that the threads' start-up stays small.
    const int64_t group = std::max<int64_t>(1, (int64_t{1} << 22) / std::max(1, base.width()));
    for (int64_t top = 0; top < base.height(); top += group) {
        const int64_t last = std::min<int64_t>(base.height(), top + group);
        RunInBands(top, last, base.width() * static_cast<int64_t>(layers.size()),
                   [&](int64_t first, int64_t end) {
                       stack.ComposeRows(base, 0, static_cast<int>(first), static_cast<int>(end));
                   });
        options.progress(last, base.height());
    }
}

}  // namespace tocklet
