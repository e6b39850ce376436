#include "tocklet/colour/compose.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "tocklet/colour/linear_blend.h"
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
// A layer given by rows holds a window of them instead, `pixels_top` being the layer row that
// the window's first row holds.
struct LayerStack::Layer {
    BlendState state;
    int strength = 255;
    bool tile = false;
    int width = 0, height = 0;
    LayerOrigin origin;
    std::shared_ptr<const PixelBuffer> pixels;
    int64_t pixels_top = 0;
    // Given by rows: the sources, how many rows of them are read, and the windows they are read
    // into.
    std::shared_ptr<RowSource> source, mask_source;
    int next_row = 0;
    std::shared_ptr<PixelBuffer> window, mask_window;
};

int ComposeBandRows(int width) {
    return static_cast<int>(std::clamp<int64_t>((int64_t{1} << 20) / std::max(width, 1), 16, 1024));
}

LayerStack::LayerStack(std::span<const ComposeLayer> layers, int base_width, int base_height,
                       const ComposeOptions& options)
    : LayerStack(layers, base_width, base_height, options, ComposeBandRows(base_width)) {}

LayerStack::LayerStack(std::span<const ComposeLayer> layers, int base_width, int base_height,
                       const ComposeOptions& options, int band_rows)
    : base_width_(base_width),
      base_height_(base_height),
      engine_(options.engine),
      linear_(options.linear),
      band_rows_(std::max(band_rows, 1)) {
    if (base_width < 0 || base_height < 0) throw std::invalid_argument("negative base size");
    layers_.reserve(layers.size());
    for (const ComposeLayer& layer : layers) {
        if (!layer.pixels && !layer.rows) throw std::invalid_argument("a layer has no pixels");
        if (layer.strength < 0) throw std::invalid_argument("a negative layer strength");
        if (layer.flags < -1 || layer.flags > BLEND_ALL) {
            throw std::invalid_argument("layer flags must be -1 or 0 to 15, not " +
                                        std::to_string(layer.flags));
        }
        if (options.linear && !BlendsInLinearLight(layer.mode ? layer.mode : BlendNormal)) {
            throw std::invalid_argument(
                "a mode other than Normal and the standard ones cannot blend in linear light");
        }
        Layer& l = layers_.emplace_back();
        l.state = BlendState(layer.mode, layer.flags);
        l.strength = layer.strength;
        l.tile = layer.tile;
        l.pixels = layer.pixels;
        if (layer.pixels) {
            l.width = layer.pixels->width();
            l.height = layer.pixels->height();
            if (layer.mask) {
                if (layer.mask->width() != l.width || layer.mask->height() != l.height) {
                    throw std::invalid_argument("the mask is " + SizeText(*layer.mask) +
                                                ", not the layer's " + SizeText(*layer.pixels));
                }
                l.pixels = ApplyMask(*layer.pixels, *layer.mask);
            }
        } else {
            if (layer.tile) throw std::invalid_argument("a tiled layer needs its pixels whole");
            l.source = layer.rows;
            l.width = l.source->width();
            l.height = l.source->height();
            l.window = PixelBuffer::Create(l.width, band_rows_, l.source->format());
            if (layer.mask_rows) {
                l.mask_source = layer.mask_rows;
                if (l.mask_source->width() != l.width || l.mask_source->height() != l.height) {
                    throw std::invalid_argument(
                        "the mask is " + std::to_string(l.mask_source->width()) + " \u00d7 " +
                        std::to_string(l.mask_source->height()) + ", not the layer's " +
                        std::to_string(l.width) + " \u00d7 " + std::to_string(l.height));
                }
                l.mask_window = PixelBuffer::Create(l.width, band_rows_, l.mask_source->format());
            }
            l.pixels = l.window;
        }
        l.origin =
            PlaceLayer(layer.gravity, layer.x, layer.y, l.width, l.height, base_width, base_height);
    }
}

LayerStack::~LayerStack() = default;

void LayerStack::ReadLayerRows(int64_t top, int count) {
    count = std::min(count, band_rows_);
    for (Layer& l : layers_) {
        if (!l.source) continue;
        const int64_t first = std::clamp<int64_t>(top - l.origin.y, 0, l.height);
        const int64_t last = std::clamp<int64_t>(top + count - l.origin.y, first, l.height);
        if (last <= first) continue;
        // Rows above the band that no band needed are read through the window and dropped.
        while (l.next_row < first) {
            const int skip = static_cast<int>(std::min<int64_t>(first - l.next_row, band_rows_));
            l.source->ReadRows(*l.window, 0, skip);
            if (l.mask_source) l.mask_source->ReadRows(*l.mask_window, 0, skip);
            l.next_row += skip;
        }
        // Bands overlap no rows, so the band's rows start at `first` or later in the window.
        const int rows = static_cast<int>(last - l.next_row);
        l.source->ReadRows(*l.window, 0, rows);
        if (l.mask_source) {
            l.mask_source->ReadRows(*l.mask_window, 0, rows);
            l.pixels = ApplyMask(*l.window, *l.mask_window);
        }
        l.pixels_top = l.next_row;
        l.next_row += rows;
    }
}

void LayerStack::ReadRemainingRows() {
    for (Layer& l : layers_) {
        if (!l.source) continue;
        while (l.next_row < l.height) {
            const int rows = std::min(l.height - l.next_row, band_rows_);
            l.source->ReadRows(*l.window, 0, rows);
            if (l.mask_source) l.mask_source->ReadRows(*l.mask_window, 0, rows);
            l.next_row += rows;
        }
    }
}

void LayerStack::ComposeRows(PixelBuffer& band, int64_t top, int first, int last) const {
    const auto blend = [&](const Layer& layer, int sx, int sy, int x, int y, int count) {
        if (linear_) {
            for (int i = 0; i < count; ++i) {
                band.SetPixel(
                    x + i, y,
                    BlendLinearARGB(layer.state, layer.pixels->GetPixel(sx + i, sy),
                                    band.GetPixel(x + i, y), layer.strength, -1, engine_));
            }
        } else if (engine_) {
            BlendRow(layer.state, *layer.pixels, sx, sy, band, x, y, count, layer.strength);
        } else {
            BlendLayerRow(layer.state, *layer.pixels, sx, sy, band, x, y, count, layer.strength);
        }
    };
    const int64_t width = std::min(base_width_, band.width());
    first = std::max(first, 0);
    last = static_cast<int>(std::min<int64_t>({last, band.height(), base_height_ - top}));
    for (int row = first; row < last; ++row) {
        const int64_t y = top + row;
        for (const Layer& layer : layers_) {
            const int64_t w = layer.width, h = layer.height;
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
            blend(layer, static_cast<int>(left - ox), static_cast<int>(y - oy - layer.pixels_top),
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

namespace {

// Encodes finished bands on a thread of its own while the next band is read and composited: two
// band buffers, handed back and forth in order, so OUT's encoding (often the larger part of the
// time) runs beside the decoding and the composite. Without a thread to be had, each band is
// written as it is handed over.
class BandWriter {
  public:
    BandWriter(RowSink& out, int width, int band_rows) : out_(out) {
        for (auto& buffer : buffers_)
            buffer = PixelBuffer::Create(width, band_rows, PixelFormat::RGBA32);
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    BandWriter(const BandWriter&) = delete;
    BandWriter& operator=(const BandWriter&) = delete;
    ~BandWriter() { Stop(); }

    // The buffer to fill next, once the encoder is done with it; throws what the encoder threw.
    PixelBuffer& Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !full_[next_] || failure_; });
        if (failure_) std::rethrow_exception(failure_);
        return *buffers_[next_];
    }
    // Hands the buffer Next gave, with its first `rows` rows filled, to the encoder.
    void Hand(int rows) {
        if (!thread_.joinable()) {
            out_.WriteRows(*buffers_[next_], 0, rows);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            full_[next_] = true;
            rows_[next_] = rows;
        }
        changed_.notify_all();
        next_ ^= 1;
    }
    // Waits until every band handed over is written; throws what the encoder threw.
    void Drain() {
        Stop();
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void Run() {
        for (int i = 0;; i ^= 1) {
            int rows = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return full_[i] || stopping_; });
                if (!full_[i]) return;
                rows = rows_[i];
            }
            try {
                out_.WriteRows(*buffers_[i], 0, rows);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                full_[i] = false;
            }
            changed_.notify_all();
            if (failure_) return;
        }
    }
    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    RowSink& out_;
    std::shared_ptr<PixelBuffer> buffers_[2];
    bool full_[2] = {false, false};
    int rows_[2] = {0, 0};
    int next_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: started once everything it reads is in place
};

}  // namespace

void ComposeLayers(RowSource& base, std::span<const ComposeLayer> layers,
                   const ComposeOptions& options, RowSink& out) {
    const int width = base.width(), height = base.height();
    LayerStack stack(layers, width, height, options);
    const int band_rows = stack.band_rows();
    // A base in another format is read into a band of its own and converted row by row.
    std::shared_ptr<PixelBuffer> raw;
    if (base.format() != PixelFormat::RGBA32) {
        raw = PixelBuffer::Create(width, band_rows, base.format());
    }
    std::vector<uint32_t> argb(raw ? static_cast<std::size_t>(width) : 0);
    BandWriter writer(out, width, band_rows);
    for (int64_t top = 0; top < height; top += band_rows) {
        const int rows = static_cast<int>(std::min<int64_t>(band_rows, height - top));
        PixelBuffer& band = writer.Next();
        if (raw) {
            base.ReadRows(*raw, 0, rows);
            for (int y = 0; y < rows; ++y) {
                raw->GetRow(0, y, width, argb.data());
                band.SetRow(0, y, width, argb.data());
            }
        } else {
            base.ReadRows(band, 0, rows);
        }
        stack.ReadLayerRows(top, rows);
        stack.ComposeBand(band, top);
        writer.Hand(rows);
        if (options.progress) options.progress(top + rows, height);
    }
    stack.ReadRemainingRows();
    writer.Drain();
    out.Finish();
}

}  // namespace tocklet
