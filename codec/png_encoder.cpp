#include "tocklet/codec/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "tocklet/codec/png_storage.h"
#include "tocklet/platform/bands.h"
#include "tocklet/platform/file_writer.h"

namespace tocklet {
namespace {

// Filtered bytes a band holds at the least, and the most bands an image is cut into. Each band
// ends its deflate blocks and starts new ones with their own code tables, some 40 bytes: on a
// 4096 × 4096 drawing that deflate shrinks 400 times, 64 bands of 1 MiB make the file 1.1 %
// larger than one stream and 48 bands 0.7 %, while bands of 256 KiB would add 5 %. 48 bands
// still keep 15 cores busy, and larger images get larger bands instead of more of them.
constexpr std::size_t BAND_BYTES = 1024 * 1024;
constexpr int64_t MAX_BANDS = 48;
// The deflate window: each band's compressor is primed with this much of the data before it.
constexpr std::size_t WINDOW = 32 * 1024;
// Rows of the bands handed out but not yet written, at most (about; at least two bands).
constexpr std::size_t IN_FLIGHT_BYTES = 64u << 20;

// libpng reports errors with longjmp; the rules of codec/png.cpp apply here too. Each libpng
// call sequence below holds its own setjmp and has only trivially destructible locals; the
// error callback copies the message and longjmps; the write callback parks the stream's
// exception in the context and turns it into a libpng error, and the exception is thrown again,
// unchanged, once libpng's frames are left.
struct WriteContext {
    Stream* stream = nullptr;
    std::exception_ptr pending;
    char message[160] = {};
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<WriteContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto* ctx = static_cast<WriteContext*>(png_get_io_ptr(png));
    try {
        ctx->stream->WriteExact(data, length);
        return;
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    png_error(png, "stream write failed");
}

// The stream is flushed by Finish itself, outside libpng.
void OnFlush(png_structp) {}

// Creates libpng's write state and writes the signature and the header. Returns false when
// libpng refused (ctx->message says why, or is empty when it could not start at all).
bool StartPng(WriteContext* ctx, png_structp* png_out, png_infop* info_out, png_uint_32 width,
              png_uint_32 height, int colour_type) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, ctx, OnWrite, OnFlush);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    *png_out = png;
    *info_out = info;
    return true;
}

// Writes one chunk (libpng adds its length and CRC). False when the write failed.
bool WriteChunk(png_structp png, const char* type, const uint8_t* data, std::size_t size) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(type), data, size);
    return true;
}

// Copies one row of `width` pixels in `format` into the file's byte order.
void ToFileOrder(const uint8_t* src, PixelFormat format, std::size_t width, uint8_t* dst) {
    VisitFormat(format, [&](auto tag) {
        using T = decltype(tag);
        if constexpr (PNGStorageOf(T::FORMAT).through_rgba32) {  // alpha 8
            for (std::size_t x = 0; x < width; ++x) {
                dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = 255;
                dst[4 * x + 3] = src[x];
            }
        } else if constexpr (PNGStorageOf(T::FORMAT).swap_red_blue) {
            constexpr std::size_t B = T::BYTES_PER_PIXEL;
            for (std::size_t x = 0; x < B * width; x += B) {
                dst[x] = src[x + T::RED];
                dst[x + 1] = src[x + T::GREEN];
                dst[x + 2] = src[x + T::BLUE];
                if constexpr (T::HAS_ALPHA) dst[x + 3] = src[x + T::ALPHA];
            }
        } else {
            std::memcpy(dst, src, width * static_cast<std::size_t>(T::BYTES_PER_PIXEL));
        }
    });
}

// k log2 k, the part of a row's coded size that a byte value seen k times in it contributes
// (with a minus sign and n log2 n added, where n is the row's length: see FilterRow).
double CountTerm(uint32_t k) {
    constexpr uint32_t TABLE_SIZE = 4096;
    static const std::vector<double> TABLE = [] {
        std::vector<double> t(TABLE_SIZE);
        for (uint32_t i = 1; i < TABLE_SIZE; ++i)
            t[i] = i * std::log2(static_cast<double>(i));
        return t;
    }();
    return k < TABLE_SIZE ? TABLE[k] : k * std::log2(static_cast<double>(k));
}

// The predictor of PNG's Paeth filter: of left, up and upper left, the one closest to
// left + up - upper left (ties to left, then up). Branch-free, so that the loop below runs on
// many bytes at once.
inline uint8_t Paeth(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int sum = a + b - 2 * c, pc = sum < 0 ? -sum : sum;
    const int nearer_b_or_c = pb <= pc ? b : c;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : nearer_b_or_c);
}

// Filters `row` (n bytes, `bpp` per pixel) against `prior` (the row above, zeros for the first
// one) into out: the filter type byte, then n filtered bytes. Every filter is tried into
// `scratch` (4 × n bytes) in one pass, and the one whose bytes have the least entropy wins (the
// earlier one, None, Sub, Up, Average, Paeth, on a tie): the fewest bits an order-0 coder would
// need for the row, the closest cheap stand-in for what deflate's Huffman codes will spend. On
// photographs this gives files 4 to 6 % smaller at the same level than the smallest sum of
// absolute values, and drawings about the same (bench/measure_blend_encoder.sh).
void FilterRow(const uint8_t* __restrict row, const uint8_t* __restrict prior, std::size_t n,
               std::size_t bpp, uint8_t* scratch, uint8_t* out) {
    uint8_t* __restrict sub = scratch;
    uint8_t* __restrict up = scratch + n;
    uint8_t* __restrict avg = scratch + 2 * n;
    uint8_t* __restrict paeth = scratch + 3 * n;
    const std::size_t lead = std::min(bpp, n);
    // The first pixel has nothing to its left: Sub keeps it, Average halves the row above, and
    // Paeth's predictor is the row above.
    for (std::size_t i = 0; i < lead; ++i) {
        sub[i] = row[i];
        up[i] = static_cast<uint8_t>(row[i] - prior[i]);
        avg[i] = static_cast<uint8_t>(row[i] - (prior[i] >> 1));
        paeth[i] = up[i];
    }
    for (std::size_t i = lead; i < n; ++i) {
        const int x = row[i], a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        sub[i] = static_cast<uint8_t>(x - a);
        up[i] = static_cast<uint8_t>(x - b);
        avg[i] = static_cast<uint8_t>(x - ((a + b) >> 1));
        paeth[i] = static_cast<uint8_t>(x - Paeth(a, b, c));
    }
    const uint8_t* candidates[5] = {row, sub, up, avg, paeth};
    // n log2 n - sum of k log2 k over the counts k of the byte values: the row's entropy in bits.
    // The first term is the same for every filter, so the largest sum wins.
    uint32_t counts[5][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        ++counts[0][row[i]];
        ++counts[1][sub[i]];
        ++counts[2][up[i]];
        ++counts[3][avg[i]];
        ++counts[4][paeth[i]];
    }
    int best = 0;
    double best_sum = 0;
    for (int f = 0; f < 5; ++f) {
        double sum = 0;
        for (const uint32_t k : counts[f])
            sum += CountTerm(k);
        if (f == 0 || sum > best_sum) {
            best = f;
            best_sum = sum;
        }
    }
    out[0] = static_cast<uint8_t>(best);
    std::memcpy(out + 1, candidates[best], n);
}

// What every band of one image shares.
struct Layout {
    std::size_t row_bytes = 0;  // file bytes of one row, without the filter byte
    std::size_t bpp = 0;        // file bytes per pixel
    int band_rows = 0;          // rows per band
    int window_rows = 0;        // rows whose filtered bytes fill the deflate window
    int level = 6;
};

// One band: its rows in file order, after the rows before it that its compressor is primed
// with (`context` rows, the first of which only serves as the row above the next one unless it
// is the image's first row). The worker fills in the rest.
struct Band {
    int index = 0;
    int first_row = 0;  // image row of raw's first row
    int context = 0;
    int rows = 0;  // rows of its own, after the context
    bool last = false;
    std::vector<uint8_t> raw;  // (context + rows) × row_bytes
    // Filled in by the worker.
    std::vector<uint8_t> out;  // deflated bytes (the zlib header in front of band 0's)
    uint32_t adler = 1;        // Adler-32 of its own filtered bytes
    std::size_t filtered_size = 0;
    std::exception_ptr failure;
    bool done = false;
};

// A raw deflate compressor, reused band after band.
class Compressor {
  public:
    explicit Compressor(int level) {
        // A filtered image compresses best with the strategy made for filtered data, as libpng
        // uses it; no compression stays the default.
        const int strategy = level == 0 ? Z_DEFAULT_STRATEGY : Z_FILTERED;
        if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::bad_alloc();
    }
    ~Compressor() { deflateEnd(&z_); }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // Deflates `data` after `dictionary` into `out` from `at` on, ending in a sync flush, or
    // in the final block when `last`.
    void Run(const uint8_t* dictionary, std::size_t dictionary_size, const uint8_t* data,
             std::size_t size, bool last, std::vector<uint8_t>& out, std::size_t at) {
        if (deflateReset(&z_) != Z_OK) throw std::runtime_error("deflate failed");
        if (dictionary_size > 0 &&
            deflateSetDictionary(&z_, dictionary, static_cast<uInt>(dictionary_size)) != Z_OK) {
            throw std::runtime_error("deflate failed");
        }
        // Room for the whole band only when it barely compresses: the output grows as it fills,
        // so a band that deflate shrinks holds little more than its deflated bytes.
        out.resize(at + std::min<std::size_t>(deflateBound(&z_, static_cast<uLong>(size)) + 16,
                                              std::size_t{1} << 20));
        // zlib counts in 32 bits: input and output go through in pieces it can count.
        constexpr std::size_t PIECE = std::size_t{1} << 30;
        const uint8_t* next = data;
        std::size_t left = size;
        for (;;) {
            if (z_.avail_in == 0 && left > 0) {
                const std::size_t piece = std::min(left, PIECE);
                z_.next_in = const_cast<Bytef*>(next);
                z_.avail_in = static_cast<uInt>(piece);
                next += piece;
                left -= piece;
            }
            const int flush = left > 0 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            if (at == out.size()) out.resize(out.size() * 2);
            z_.next_out = out.data() + at;
            z_.avail_out = static_cast<uInt>(std::min(out.size() - at, PIECE));
            const int result = deflate(&z_, flush);
            at = static_cast<std::size_t>(z_.next_out - out.data());
            if (result == Z_STREAM_END) break;
            if (result != Z_OK && result != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
            // A sync flush is complete once everything is in and it left room to spare.
            if (flush == Z_SYNC_FLUSH && z_.avail_in == 0 && z_.avail_out > 0) break;
        }
        out.resize(at);
    }

  private:
    z_stream z_{};
};

// The zlib stream header: deflate with a 32 KiB window, the level's class, no dictionary.
void ZlibHeader(int level, uint8_t* header) {
    const unsigned level_class = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78, flg = level_class << 6;
    header[0] = static_cast<uint8_t>(cmf);
    header[1] = static_cast<uint8_t>(flg + 31 - (cmf * 256 + flg) % 31);
}

// Filters and deflates one band.
// `filtered` is the caller's buffer, kept from band to band.
void EncodeBand(const Layout& layout, Compressor& compressor, Band& band,
                std::vector<uint8_t>& filtered) {
    const std::size_t n = layout.row_bytes, stride = n + 1;
    const int total = band.context + band.rows;
    // The image's first row has zeros above it; any other first row only serves as the row
    // above the next.
    const int start = band.first_row == 0 ? 0 : 1;
    filtered.resize(static_cast<std::size_t>(total - start) * stride);
    std::vector<uint8_t> scratch(4 * n);
    const std::vector<uint8_t> zeros(start == 0 ? n : 0);
    for (int r = start; r < total; ++r) {
        const uint8_t* row = band.raw.data() + static_cast<std::size_t>(r) * n;
        const uint8_t* prior = r == 0 ? zeros.data() : row - n;
        FilterRow(row, prior, n, layout.bpp, scratch.data(),
                  filtered.data() + static_cast<std::size_t>(r - start) * stride);
    }
    const std::size_t primed = static_cast<std::size_t>(band.context - start) * stride;
    const uint8_t* own = filtered.data() + primed;
    band.filtered_size = filtered.size() - primed;
    const std::size_t dictionary = std::min(primed, WINDOW);
    const std::size_t header = band.index == 0 ? 2 : 0;
    compressor.Run(own - dictionary, dictionary, own, band.filtered_size, band.last, band.out,
                   header);
    if (header > 0) ZlibHeader(layout.level, band.out.data());
    band.adler = static_cast<uint32_t>(adler32_z(adler32(0, nullptr, 0), own, band.filtered_size));
}

}  // namespace

int PNGBandRows(int width, int height, PixelFormat format) {
    const auto bytes = static_cast<std::size_t>(PNGStorageOf(format).file_bytes_per_pixel);
    const std::size_t stride = static_cast<std::size_t>(std::max(width, 0)) * bytes + 1;
    const int64_t for_bytes = static_cast<int64_t>((BAND_BYTES + stride - 1) / stride);
    const int64_t for_count = (int64_t{std::max(height, 0)} + MAX_BANDS - 1) / MAX_BANDS;
    return static_cast<int>(std::clamp<int64_t>(std::max(for_bytes, for_count), 1, INT32_MAX));
}

struct PNGEncoder::State {
    std::shared_ptr<Stream> stream;
    WriteContext ctx;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA32;
    Layout layout;
    int max_threads = 1;
    std::size_t most_bands = 2;  // bands handed out but not yet written, at most
    int rows_given = 0;
    int bands_made = 0;
    bool finished = false;
    bool failed = false;
    uint32_t adler = 1;  // of the bands written so far
    std::unique_ptr<Band> filling;
    // The last rows of the band before `filling`, and the image row of the first.
    std::vector<uint8_t> tail;
    int tail_first_row = 0;
    int tail_rows = 0;

    // Bands in image order, from handed out to written; workers take the queued ones.
    std::mutex mutex;
    std::condition_variable work_ready, band_done;
    std::deque<std::shared_ptr<Band>> order;
    std::deque<std::shared_ptr<Band>> queue;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::unique_ptr<Compressor> own_compressor;  // for bands encoded on the calling thread
    std::vector<uint8_t> own_filtered;           // the same bands' filtered bytes
    std::vector<uint8_t> spare_raw;              // a written band's rows, for the next band

    ~State() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        work_ready.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        if (png != nullptr) png_destroy_write_struct(&png, &info);
    }

    void Work() {
        std::unique_ptr<Compressor> compressor;
        std::vector<uint8_t> filtered;
        std::unique_lock lock(mutex);
        for (;;) {
            work_ready.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            std::shared_ptr<Band> band = queue.front();
            queue.pop_front();
            lock.unlock();
            try {
                if (!compressor) compressor = std::make_unique<Compressor>(layout.level);
                EncodeBand(layout, *compressor, *band, filtered);
            } catch (...) {
                band->failure = std::current_exception();
            }
            lock.lock();
            band->done = true;
            band_done.notify_all();
        }
    }

    void EncodeHere(Band& band) {
        try {
            if (!own_compressor) own_compressor = std::make_unique<Compressor>(layout.level);
            EncodeBand(layout, *own_compressor, band, own_filtered);
        } catch (...) {
            band.failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        band.done = true;
    }

    // Starts a band after the rows given so far, primed with the tail of the one before.
    void StartBand() {
        filling = std::make_unique<Band>();
        Band& band = *filling;
        band.index = bands_made++;
        band.first_row = tail_first_row;
        band.context = tail_rows;
        band.rows = 0;
        band.raw = std::move(spare_raw);
        band.raw.assign(tail.begin(), tail.end());
        band.raw.reserve(tail.size() +
                         static_cast<std::size_t>(layout.band_rows) * layout.row_bytes);
    }

    // Hands the filled band to a worker (or encodes it here), keeps its last rows for the next
    // band, and writes whatever is ready.
    void SubmitBand() {
        std::shared_ptr<Band> band(filling.release());
        band->last = rows_given == height;
        const int total = band->context + band->rows;
        tail_rows = std::min(total, layout.window_rows + 1);
        tail_first_row = band->first_row + total - tail_rows;
        tail.assign(band->raw.end() - static_cast<std::ptrdiff_t>(tail_rows * layout.row_bytes),
                    band->raw.end());
        bool queued = false;
        {
            std::lock_guard lock(mutex);
            order.push_back(band);
            // The last band is encoded here, as this thread would only wait for it; so is every
            // band of an encoder of one thread, or when no other thread is to be had.
            if (!band->last && max_threads > 1 && static_cast<int>(workers.size()) < max_threads) {
                try {
                    workers.emplace_back([this] { Work(); });
                } catch (const std::system_error&) {
                    // No more threads to be had (a process limit): the ones running do the work.
                    max_threads = static_cast<int>(workers.size());
                }
            }
            if (!band->last && !workers.empty()) {
                queue.push_back(band);
                queued = true;
            }
        }
        if (queued) {
            work_ready.notify_one();
        } else {
            EncodeHere(*band);
        }
        // Bounded memory: no more than a few bands per thread wait to be written, and no more
        // than IN_FLIGHT_BYTES of rows in those bands (each also holds its filtered and deflated
        // bytes), so a wide image on many cores costs a fixed amount beside the image itself.
        const std::size_t most = std::min<std::size_t>(
            most_bands, 2 * static_cast<std::size_t>(std::max(max_threads, 1)) + 1);
        WriteBands(order.size() > most ? order.size() - most : 0);
    }

    // Writes the bands that are done from the front, waiting for the first `at_least`.
    void WriteBands(std::size_t at_least) {
        for (;;) {
            std::shared_ptr<Band> band;
            {
                std::unique_lock lock(mutex);
                if (order.empty()) return;
                if (at_least > 0) {
                    band_done.wait(lock, [&] { return order.front()->done; });
                } else if (!order.front()->done) {
                    return;
                }
                band = order.front();
                order.pop_front();
            }
            if (at_least > 0) --at_least;
            WriteBand(*band);
        }
    }

    void WriteBand(Band& band) {
        if (band.failure) std::rethrow_exception(band.failure);
        adler = static_cast<uint32_t>(
            adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filtered_size)));
        if (band.last) {
            for (int shift = 24; shift >= 0; shift -= 8)
                band.out.push_back(static_cast<uint8_t>(adler >> shift));
        }
        Chunk("IDAT", band.out.data(), band.out.size());
        band.out = {};
        spare_raw = std::move(band.raw);
    }

    void Chunk(const char* type, const uint8_t* data, std::size_t size) {
        if (!WriteChunk(png, type, data, size)) {
            if (ctx.pending) std::rethrow_exception(ctx.pending);
            throw CodecError(CodecFault::Invalid,
                             std::string("image refused (") + ctx.message + ")");
        }
    }

    // Runs one step of the encoder: any failure leaves it failed for every later call.
    template <typename Step>
    void Guarded(Step step) {
        if (failed) throw CodecError(CodecFault::Invalid, "the encoder failed earlier");
        try {
            step();
        } catch (...) {
            failed = true;
            throw;
        }
    }
};

PNGEncoder::PNGEncoder(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
                       const PNGWriteOptions& options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    if (!stream) throw CodecError(CodecFault::NoInput, "no stream");
    s.stream = std::move(stream);
    s.ctx.stream = s.stream.get();
    s.width = width;
    s.height = height;
    s.format = format;
    s.layout.bpp = static_cast<std::size_t>(PNGStorageOf(format).file_bytes_per_pixel);
    s.layout.row_bytes = static_cast<std::size_t>(std::max(width, 0)) * s.layout.bpp;
    s.layout.band_rows = PNGBandRows(width, height, format);
    s.layout.window_rows =
        static_cast<int>((WINDOW + s.layout.row_bytes) / (s.layout.row_bytes + 1));
    s.layout.level = std::clamp(options.level, 0, 9);
    s.max_threads = options.threads > 0 ? options.threads : UsableCores();
    // No more threads than bands; their slots are reserved now, so that starting a thread later
    // never needs memory for one.
    const int64_t bands =
        (int64_t{std::max(height, 0)} + s.layout.band_rows - 1) / s.layout.band_rows;
    s.max_threads = static_cast<int>(std::clamp<int64_t>(bands, 1, s.max_threads));
    // Bands waiting beyond the bound would only cost memory, and threads beyond the bands that
    // may wait would have nothing to do (and each takes its stack from the address space).
    const std::size_t band_bytes =
        std::max<std::size_t>(1, static_cast<std::size_t>(s.layout.band_rows) * s.layout.row_bytes);
    s.most_bands = options.in_flight_bytes == 0
                       ? std::max<std::size_t>(IN_FLIGHT_BYTES / band_bytes, 2)
                       : std::max<std::size_t>(options.in_flight_bytes / band_bytes, 1);
    if (options.in_flight_bytes != 0) {
        s.max_threads = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(s.max_threads), s.most_bands));
        // A bounded encoder takes the memory of the bands it encodes itself now, before the
        // caller's other work takes the rest: the buffers are reused for every band.
        const std::size_t rows =
            static_cast<std::size_t>(s.layout.band_rows) + s.layout.window_rows + 1;
        s.spare_raw.reserve(rows * s.layout.row_bytes);
        s.own_filtered.reserve(rows * (s.layout.row_bytes + 1));
    }
    s.workers.reserve(static_cast<std::size_t>(s.max_threads));
    // Negative sizes are refused by libpng along with zero ones.
    const bool started =
        StartPng(&s.ctx, &s.png, &s.info, static_cast<png_uint_32>(std::max(width, 0)),
                 static_cast<png_uint_32>(std::max(height, 0)), PNGStorageOf(format).colour_type);
    if (s.ctx.pending) std::rethrow_exception(s.ctx.pending);
    if (!started) {
        if (s.ctx.message[0] == '\0') {
            throw CodecError(CodecFault::Invalid, "libpng could not start an encoder");
        }
        throw CodecError(CodecFault::Invalid, std::string("image refused (") + s.ctx.message + ")");
    }
}

PNGEncoder::~PNGEncoder() = default;

void PNGEncoder::WriteRows(const PixelBuffer& pixels, int y, int count) {
    State& s = *state_;
    s.Guarded([&] {
        if (pixels.width() != s.width || pixels.format() != s.format) {
            throw CodecError(CodecFault::Invalid,
                             "the rows do not match the image's width and format");
        }
        if (count < 0 || y < 0 || y > pixels.height() || count > pixels.height() - y) {
            throw CodecError(CodecFault::Invalid, "the rows lie outside the buffer");
        }
        if (s.finished || count > s.height - s.rows_given) {
            throw CodecError(CodecFault::Invalid, "more rows than the image's height");
        }
        const std::size_t n = s.layout.row_bytes;
        for (int r = 0; r < count; ++r) {
            if (!s.filling) s.StartBand();
            Band& band = *s.filling;
            const std::size_t at = band.raw.size();
            band.raw.resize(at + n);
            ToFileOrder(pixels.Row(y + r), s.format, static_cast<std::size_t>(s.width),
                        band.raw.data() + at);
            ++band.rows;
            ++s.rows_given;
            if (band.rows == s.layout.band_rows || s.rows_given == s.height) s.SubmitBand();
        }
    });
}

void PNGEncoder::Finish() {
    State& s = *state_;
    if (s.finished) return;
    s.Guarded([&] {
        if (s.rows_given != s.height) {
            throw CodecError(CodecFault::Invalid, "the image got " + std::to_string(s.rows_given) +
                                                      " of its " + std::to_string(s.height) +
                                                      " rows");
        }
        s.WriteBands(s.order.size());
        s.Chunk("IEND", nullptr, 0);
        s.stream->Flush();
        s.finished = true;
    });
}

int WritePNGParallel(const std::shared_ptr<Stream>& stream,
                     const std::shared_ptr<PixelBuffer>& pixels, const PNGWriteOptions& options,
                     CodecError* error) {
    if (!stream || !pixels) {
        if (error)
            *error = CodecError(CodecFault::NoInput, stream ? "no pixel buffer" : "no stream");
        return 0;
    }
    try {
        PNGEncoder encoder(stream, pixels->width(), pixels->height(), pixels->format(), options);
        encoder.WriteRows(*pixels, 0, pixels->height());
        encoder.Finish();
    } catch (const CodecError& e) {
        if (error) *error = e;
        return 0;
    }
    if (error) *error = CodecError();
    return 1;
}

bool SavePNGFileParallel(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels,
                         const PNGWriteOptions& options, CodecError* error) {
    if (!pixels) {
        if (error) *error = CodecError(CodecFault::NoInput, "no pixel buffer");
        return false;
    }
    if (path.starts_with(RESOURCE_SCHEME)) {
        if (error) *error = CodecError(CodecFault::File, "built-in resources are read-only");
        return false;
    }
    try {
        FileWriter writer;
        if (WritePNGParallel(writer.Add(path), pixels, options, error) != 1) return false;
        writer.Commit();
    } catch (const FileWriteError& e) {
        if (error) *error = CodecError(CodecFault::File, e.reason());
        return false;
    }
    if (error) *error = CodecError();
    return true;
}

}  // namespace tocklet
