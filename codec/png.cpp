#include "tocklet/codec/png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tocklet/codec/png_storage.h"
#include "tocklet/platform/file_writer.h"

namespace tocklet {
namespace {

// libpng reports errors with longjmp. The rules that keep that safe in C++:
// - each libpng call sequence runs in one small function that holds the setjmp and has only
//   trivially destructible locals, so a longjmp never skips a destructor;
// - the error callback copies libpng's message into the call's context and longjmps; it never
//   throws;
// - the I/O callbacks catch whatever the stream throws, park it in the call's context and turn
//   it into a libpng error, so no exception crosses libpng's C frames; once libpng's state is
//   released the parked exception is thrown again, unchanged, to the caller.
// Everything a call shares with its callbacks is in its own context, handed to libpng as both
// the error pointer and the I/O pointer, so calls on different threads never meet.

// What one call shares with its libpng callbacks.
struct CallContext {
    explicit CallContext(Stream& s) : stream(s) {}
    Stream& stream;
    std::exception_ptr pending;  // the stream's own exception, thrown again after cleanup
    char message[160] = {};      // libpng's last error message, cut to fit
    // Bytes read ahead of libpng (the first chunk's header and the image size), served to it
    // before the stream's next bytes.
    uint8_t ahead[16] = {};
    std::size_t ahead_size = 0, ahead_pos = 0;
};

CallContext* ErrorContext(png_structp png) {
    return static_cast<CallContext*>(png_get_error_ptr(png));
}

CallContext* IoContext(png_structp png) {
    return static_cast<CallContext*>(png_get_io_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    if (CallContext* ctx = ErrorContext(png)) {
        std::snprintf(ctx->message, sizeof ctx->message, "%s", message ? message : "");
    }
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a colour profile libpng does not like) do not stop
// decoding; a library has no business printing them.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, size_t length) {
    CallContext* ctx = IoContext(png);
    while (length > 0 && ctx->ahead_pos < ctx->ahead_size) {
        *data++ = ctx->ahead[ctx->ahead_pos++];
        --length;
    }
    try {
        if (length > 0) ctx->stream.ReadExact(data, length);
        return;
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    png_error(png, "stream read failed");
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
    CallContext* ctx = IoContext(png);
    try {
        ctx->stream.WriteExact(data, length);
        return;
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    png_error(png, "stream write failed");
}

void OnFlush(png_structp png) {
    CallContext* ctx = IoContext(png);
    try {
        ctx->stream.Flush();
        return;
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    png_error(png, "stream flush failed");
}

// Fills in a caller's CodecError, if there is one.
void Report(CodecError* error, CodecFault fault, const std::string& message) {
    if (error) *error = CodecError(fault, message);
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Reads the first chunk's header and, when it is IHDR, the image's width and height, into the
// context for libpng to read again: libpng refuses an image over its size limits with a message
// that does not say so ("Invalid IHDR data"), and the caller deserves the sizes. Only bytes
// libpng would read next anyway are read, so a stream that ends fails the same way.
void ReadAhead(CallContext* ctx) {
    ctx->stream.ReadExact(ctx->ahead, 8);
    ctx->ahead_size = 8;
    if (std::memcmp(ctx->ahead + 4, "IHDR", 4) == 0 && BigEndian32(ctx->ahead) >= 8) {
        ctx->stream.ReadExact(ctx->ahead + 8, 8);
        ctx->ahead_size = 16;
    }
}

// "image is W × H, over the limit of MW × MH".
std::string SizeOverLimit(uint32_t width, uint32_t height, uint32_t max_width,
                          uint32_t max_height) {
    return "image is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
           ", over the limit of " + std::to_string(max_width) + " \u00d7 " +
           std::to_string(max_height);
}

// The reason an image of this size is over `limits`, or "" when it is within them.
std::string OverLimits(uint32_t width, uint32_t height, const PNGLimits& limits) {
    const uint32_t max_width = std::min(limits.max_width, PNG_MAX_WIDTH);
    const uint32_t max_height = std::min(limits.max_height, PNG_MAX_HEIGHT);
    if (width > max_width || height > max_height) {
        return SizeOverLimit(width, height, max_width, max_height);
    }
    const uint64_t pixels = uint64_t{width} * height;
    if (limits.max_pixels != 0 && pixels > limits.max_pixels) {
        return "image is " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " (" +
               std::to_string(pixels) + " pixels), over the limit of " +
               std::to_string(limits.max_pixels) + " pixels";
    }
    return "";
}

// Reports what libpng said when it stopped a call; a header that libpng refused and that claims
// more than the size bounds is TooLarge, with the sizes and the bounds of the call.
void ReportLibpng(CodecError* error, const CallContext& ctx, const PNGLimits& limits) {
    if (ctx.ahead_size == 16 && std::strcmp(ctx.message, "Invalid IHDR data") == 0) {
        const std::string over =
            OverLimits(BigEndian32(ctx.ahead + 8), BigEndian32(ctx.ahead + 12), limits);
        if (!over.empty()) {
            Report(error, CodecFault::TooLarge, over);
            return;
        }
    }
    Report(error, CodecFault::Invalid, std::string("invalid PNG data (") + ctx.message + ")");
}

// Encodes `height` rows of `width` pixels. Returns false when libpng failed (the stream's own
// exception, if that was the cause, is in ctx->pending). libpng's state is released either way.
bool Encode(CallContext* ctx, png_bytepp rows, png_uint_32 width, png_uint_32 height,
            int colour_type, int transforms, int level) {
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
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, transforms, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// libpng's read state for one read, released however the read ends.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // As the header announces them.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // After the read transforms.
    int bit_depth = 0;
    int colour_type = 0;
    std::size_t row_bytes = 0;
    int passes = 1;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    ~ReadState() {
        if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
    }
};

enum class Step { Done, Failed, CannotCreate };

// Creates libpng's read state and reads every chunk before the image data (the 8 signature bytes
// are already consumed). On Failed, ctx->pending may hold the stream's exception.
Step ReadInfo(CallContext* ctx, ReadState* s) {
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, OnError, OnWarning);
    if (s->png == nullptr) return Step::CannotCreate;
    s->info = png_create_info_struct(s->png);
    if (s->info == nullptr) return Step::CannotCreate;
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    png_set_user_limits(s->png, PNG_MAX_WIDTH, PNG_MAX_HEIGHT);
    png_set_chunk_malloc_max(s->png, PNG_MAX_CHUNK_BYTES);
    png_set_sig_bytes(s->png, 8);
    png_set_read_fn(s->png, ctx, OnRead);
    png_read_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    return Step::Done;
}

// Sets the read transforms and reads the decoded form of the image they give.
Step SetTransforms(ReadState* s, PNGPixels pixels) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    // 16-bit samples to 8 bits; palettes, low bit depths and transparency chunks expanded.
    png_set_strip_16(s->png);
    png_set_expand(s->png);
    // Grey with alpha has no pixel format of its own: libpng spreads the grey over red, green
    // and blue, so every form decodes straight into an RGBA 32 buffer.
    const png_byte colour_type = png_get_color_type(s->png, s->info);
    if (colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ||
        (colour_type == PNG_COLOR_TYPE_GRAY && png_get_valid(s->png, s->info, PNG_INFO_tRNS))) {
        png_set_gray_to_rgb(s->png);
    }
    if (pixels == PNGPixels::RGBA32) {
        // Every form into RGBA 32: grey to RGB, and an opaque alpha after each pixel that has
        // none once palettes and transparency chunks are expanded.
        if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(s->png);
        png_set_add_alpha(s->png, 0xff, PNG_FILLER_AFTER);
    }
    s->passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    png_uint_32 width = 0, height = 0;
    png_get_IHDR(s->png, s->info, &width, &height, &s->bit_depth, &s->colour_type, nullptr, nullptr,
                 nullptr);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return Step::Done;
}

// Reads the image data into `rows` (one pointer per row), then the rest of the file up to and
// including IEND.
Step ReadRows(ReadState* s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    for (int pass = 0; pass < s->passes; ++pass) {
        for (png_uint_32 y = 0; y < s->height; ++y) {
            // libpng only writes into rows that have pixels in this pass.
            png_read_row(s->png, rows[y], nullptr);
        }
    }
    png_read_end(s->png, s->info);
    return Step::Done;
}

// Where the rows of a region go as ReadRegionRows decodes them: bytes `offset` to
// `offset + bytes` of rows `first` to `last` - 1, each to its own row of `pixels`, `pitch` apart.
// For an interlaced image, `band` holds one whole decoded row for each of those rows.
struct RegionRows {
    png_bytep pixels;
    std::size_t pitch;
    png_uint_32 first, last;
    std::size_t offset, bytes;
    png_bytep band;
};

// Reads every row through `scratch` (one row), keeping the region's part of the rows it covers,
// then the rest of the file up to and including IEND. Each pass of an interlaced image adds its
// pixels to the row it is given, so there the region's rows are built whole in the band across
// the passes and cut after the last one; every other row goes through the scratch, whose content
// no pass needs.
Step ReadRegionRows(ReadState* s, png_bytep scratch, const RegionRows* region) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    const bool keep = region->bytes > 0;
    for (int pass = 0; pass < s->passes; ++pass) {
        for (png_uint_32 y = 0; y < s->height; ++y) {
            const bool inside = keep && y >= region->first && y < region->last;
            if (!inside) {
                png_read_row(s->png, scratch, nullptr);
            } else if (region->band != nullptr) {
                png_read_row(s->png, region->band + (y - region->first) * s->row_bytes, nullptr);
            } else {
                png_read_row(s->png, scratch, nullptr);
                std::memcpy(region->pixels + (y - region->first) * region->pitch,
                            scratch + region->offset, region->bytes);
            }
        }
    }
    png_read_end(s->png, s->info);
    if (keep && region->band != nullptr) {
        for (png_uint_32 y = region->first; y < region->last; ++y) {
            std::memcpy(region->pixels + (y - region->first) * region->pitch,
                        region->band + (y - region->first) * s->row_bytes + region->offset,
                        region->bytes);
        }
    }
    return Step::Done;
}

// The pixel format for the colour type libpng reports after its transforms; false if none.
bool FormatOf(int colour_type, PixelFormat* format) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY:
            *format = PixelFormat::Grey8;
            return true;
        case PNG_COLOR_TYPE_RGB:
            *format = PixelFormat::RGB24;
            return true;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            *format = PixelFormat::RGBA32;
            return true;
        default:
            return false;
    }
}

// Reads the next `count` rows of a non-interlaced image into `rows`.
Step ReadSomeRows(ReadState* s, png_bytepp rows, int count) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    for (int i = 0; i < count; ++i)
        png_read_row(s->png, rows[i], nullptr);
    return Step::Done;
}

// Reads the rest of the file after the last row, up to and including IEND.
Step ReadEnd(ReadState* s) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    png_read_end(s->png, s->info);
    return Step::Done;
}

// Creates the write state and writes everything before the rows, as png_write_png does.
bool StartWrite(CallContext* ctx, png_structp* png_out, png_infop* info_out, png_uint_32 width,
                png_uint_32 height, int colour_type, bool bgr, int level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, OnError, OnWarning);
    if (png == nullptr) return false;
    *png_out = png;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) return false;
    *info_out = info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, ctx, OnWrite, OnFlush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (bgr) png_set_bgr(png);
    return true;
}

bool WriteSomeRows(png_structp png, png_bytepp rows, int count) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int i = 0; i < count; ++i)
        png_write_row(png, rows[i]);
    return true;
}

bool WriteEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, info);
    return true;
}

}  // namespace

// Everything one PNGReader holds between its two steps.
struct PNGReader::State {
    enum class Phase { Start, Header, Finished };

    State(std::shared_ptr<Stream> s, const PNGLimits& l, PNGPixels p)
        : stream(std::move(s)), limits(l), pixels(p) {
        if (stream) ctx.emplace(*stream);
    }

    // Records a failure: this and every later call answers with it.
    void Fail(CodecFault fault, const std::string& message) {
        phase = Phase::Finished;
        failure = CodecError(fault, message);
    }

    std::shared_ptr<Stream> stream;
    PNGLimits limits;
    PNGPixels pixels;
    std::optional<CallContext> ctx;
    ReadState read;
    Phase phase = Phase::Start;
    PNGHeader header;
    bool known_format = false;
    CodecError failure;  // what later calls answer once the reader is finished
    // ReadRows: how far it has read, the whole image when it cannot read by rows, and its own
    // failure, which every later ReadRows answers with.
    bool by_rows = false;
    bool rows_ended = false;
    bool rows_failed = false;
    int next_row = 0;
    std::shared_ptr<PixelBuffer> whole;
    CodecError rows_failure;
};

PNGReader::PNGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits)
    : PNGReader(std::move(stream), limits, PNGPixels::AsStored) {}

PNGReader::PNGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits, PNGPixels pixels)
    : state_(std::make_unique<State>(std::move(stream), limits, pixels)) {}

PNGReader::~PNGReader() = default;

std::optional<PNGHeader> PNGReader::ReadHeader(CodecError* error) {
    State& st = *state_;
    if (st.phase == State::Phase::Header) {
        Report(error, CodecFault::None, "");
        return st.header;
    }
    if (st.phase == State::Phase::Finished) {
        if (error) *error = st.failure;
        return std::nullopt;
    }
    // Until this step ends normally, a throw leaves the reader finished.
    st.phase = State::Phase::Finished;
    st.failure = CodecError(CodecFault::Invalid, "the stream failed in an earlier read");
    if (!st.stream) {
        st.Fail(CodecFault::NoInput, "no stream");
        if (error) *error = st.failure;
        return std::nullopt;
    }

    png_byte signature[8];
    st.stream->ReadExact(signature, sizeof signature);
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        st.stream->Close();
        st.Fail(CodecFault::NotPng, "not a PNG image");
        if (error) *error = st.failure;
        return std::nullopt;
    }

    CallContext& ctx = *st.ctx;
    ReadAhead(&ctx);
    Step step = ReadInfo(&ctx, &st.read);
    std::string over;
    if (step == Step::Done) {
        // Checked before libpng allocates its rows and before any image memory.
        over = OverLimits(st.read.width, st.read.height, st.limits);
        if (over.empty()) step = SetTransforms(&st.read, st.pixels);
    }
    if (!over.empty()) {
        st.Fail(CodecFault::TooLarge, over);
    } else if (step == Step::Failed) {
        if (ctx.pending) std::rethrow_exception(ctx.pending);
        CodecError reported;
        ReportLibpng(&reported, ctx, st.limits);
        st.Fail(reported.fault(), reported.what());
    } else if (step == Step::CannotCreate) {
        st.stream->Close();
        st.Fail(CodecFault::Invalid, "libpng could not start a decoder");
    }
    if (!over.empty() || step != Step::Done) {
        if (error) *error = st.failure;
        return std::nullopt;
    }

    PixelFormat format = PixelFormat::RGBA32;
    st.known_format = st.read.bit_depth == 8 && FormatOf(st.read.colour_type, &format);
    st.header = {static_cast<int>(st.read.width), static_cast<int>(st.read.height), format};
    st.phase = State::Phase::Header;
    Report(error, CodecFault::None, "");
    return st.header;
}

std::shared_ptr<PixelBuffer> PNGReader::ReadImage(CodecError* error) {
    State& st = *state_;
    if (st.phase == State::Phase::Start && !ReadHeader(error)) return nullptr;
    if (st.phase == State::Phase::Finished) {
        if (error) *error = st.failure;
        return nullptr;
    }
    st.phase = State::Phase::Finished;
    st.failure = CodecError(CodecFault::Invalid, "the image was already read");
    // Rows go straight into the new buffer. Its pages cost memory only as rows arrive, so a
    // small file that claims a large image costs no more than the data it really holds.
    std::shared_ptr<PixelBuffer> pixels;
    std::vector<png_bytep> rows(st.read.height);
    std::vector<png_byte> scratch;
    if (st.known_format) {
        pixels = PixelBuffer::Create(st.header.width, st.header.height, st.header.format, 4);
        for (png_uint_32 y = 0; y < st.read.height; ++y) {
            rows[y] = pixels->Row(static_cast<int>(y));
        }
    } else {
        // A form no pixel format holds is read to its end through one row, then dropped.
        scratch.resize(st.read.row_bytes);
        for (png_bytep& row : rows)
            row = scratch.data();
    }

    if (ReadRows(&st.read, rows.data()) == Step::Failed) {
        if (st.ctx->pending) std::rethrow_exception(st.ctx->pending);
        ReportLibpng(error, *st.ctx, st.limits);
        return nullptr;
    }
    if (!st.known_format) {
        Report(error, CodecFault::Unsupported,
               "no pixel format for colour type " + std::to_string(st.read.colour_type) + " at " +
                   std::to_string(st.read.bit_depth) + " bits");
        return nullptr;
    }
    Report(error, CodecFault::None, "");
    return pixels;
}

std::shared_ptr<PixelBuffer> PNGReader::ReadImage(const PNGRegion& region, CodecError* error) {
    State& st = *state_;
    if (st.phase == State::Phase::Start && !ReadHeader(error)) return nullptr;
    if (st.phase == State::Phase::Finished) return ReadImage(error);
    // The region clipped to the image, in 64 bits so that no corner can overflow.
    const int64_t left = std::max<int64_t>(region.x, 0), top = std::max<int64_t>(region.y, 0);
    const int64_t right =
        std::max(left, std::min<int64_t>(int64_t{region.x} + region.width, st.header.width));
    const int64_t bottom =
        std::max(top, std::min<int64_t>(int64_t{region.y} + region.height, st.header.height));
    const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    if (!st.known_format || (width == st.header.width && height == st.header.height)) {
        return ReadImage(error);
    }
    st.phase = State::Phase::Finished;
    st.failure = CodecError(CodecFault::Invalid, "the image was already read");
    auto pixels = PixelBuffer::Create(width, height, st.header.format, 4);
    std::vector<png_byte> scratch(st.read.row_bytes);
    // An interlaced image keeps the region's rows whole until its last pass: the region's
    // height times the image's width, not the whole image.
    std::vector<png_byte> band;
    if (st.read.passes > 1 && width > 0) {
        band.resize(static_cast<std::size_t>(height) * st.read.row_bytes);
    }
    const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel(st.header.format));
    const RegionRows rows = {pixels->data(),
                             pixels->pitch(),
                             static_cast<png_uint_32>(y),
                             static_cast<png_uint_32>(y + height),
                             bytes * static_cast<std::size_t>(x),
                             bytes * static_cast<std::size_t>(width),
                             band.empty() ? nullptr : band.data()};
    if (ReadRegionRows(&st.read, scratch.data(), &rows) == Step::Failed) {
        if (st.ctx->pending) std::rethrow_exception(st.ctx->pending);
        ReportLibpng(error, *st.ctx, st.limits);
        return nullptr;
    }
    Report(error, CodecFault::None, "");
    return pixels;
}

int WritePNG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
             int level) {
    return WritePNG(stream, pixels, level, nullptr);
}

int WritePNG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
             int level, CodecError* error) {
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    if (!stream || !pixels) {
        Report(error, CodecFault::NoInput, stream ? "no pixel buffer" : "no stream");
        return 0;
    }

    const PNGStorage storage = PNGStorageOf(pixels->format());
    const std::shared_ptr<PixelBuffer> source =
        storage.through_rgba32 ? pixels->Convert(PixelFormat::RGBA32) : pixels;
    const int colour_type = storage.colour_type;
    const int transforms = storage.swap_red_blue ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY;

    // libpng only reads through the row pointers; the buffer is never changed.
    std::vector<png_bytep> rows(static_cast<std::size_t>(source->height()));
    for (int y = 0; y < source->height(); ++y)
        rows[y] = source->Row(y);

    CallContext ctx(*stream);
    const bool written =
        Encode(&ctx, rows.data(), static_cast<png_uint_32>(source->width()),
               static_cast<png_uint_32>(source->height()), colour_type, transforms, level);
    if (ctx.pending) std::rethrow_exception(ctx.pending);
    if (!written) {
        if (ctx.message[0] == '\0') {
            Report(error, CodecFault::Invalid, "libpng could not start an encoder");
        } else {
            Report(error, CodecFault::Invalid, std::string("image refused (") + ctx.message + ")");
        }
        return 0;
    }
    Report(error, CodecFault::None, "");
    return 1;
}

std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream) {
    return ReadPNG(stream, nullptr);
}

std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream, CodecError* error) {
    return ReadPNG(stream, PNGLimits{}, error);
}

std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream, const PNGLimits& limits,
                                     CodecError* error) {
    return PNGReader(stream, limits).ReadImage(error);
}

bool PNGReader::ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error) {
    State& st = *state_;
    if (st.phase == State::Phase::Start && !ReadHeader(error)) return false;
    if (!st.by_rows) {
        if (st.phase == State::Phase::Finished) {
            if (error) *error = st.failure;
            return false;
        }
        st.by_rows = true;
        if (st.read.passes > 1 || !st.known_format) {
            // Each pass of an interlaced image adds pixels to every row: no row is done before
            // the last pass, so the image is decoded whole.
            st.whole = ReadImage(&st.rows_failure);
            st.rows_failed = st.whole == nullptr;
        } else {
            st.phase = State::Phase::Finished;
            st.failure = CodecError(CodecFault::Invalid, "the image was already read");
        }
    }
    if (st.rows_failed) {
        if (error) *error = st.rows_failure;
        return false;
    }
    const int n = std::clamp(count, 0, st.header.height - st.next_row);
    if (st.whole) {
        const std::size_t bytes =
            static_cast<std::size_t>(st.header.width) * BytesPerPixel(st.header.format);
        for (int i = 0; i < n; ++i)
            std::memcpy(rows.Row(y + i), st.whole->Row(st.next_row + i), bytes);
        st.next_row += n;
        if (st.next_row == st.header.height) st.whole.reset();
        Report(error, CodecFault::None, "");
        return true;
    }
    std::vector<png_bytep> pointers(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        pointers[i] = rows.Row(y + i);
    // Until this call ends normally, a throw leaves the reader failing.
    st.rows_failed = true;
    st.rows_failure = CodecError(CodecFault::Invalid, "the stream failed in an earlier read");
    Step step = n > 0 ? ReadSomeRows(&st.read, pointers.data(), n) : Step::Done;
    const bool last = st.next_row + n == st.header.height;
    if (step == Step::Done && last && !st.rows_ended) step = ReadEnd(&st.read);
    if (step == Step::Failed) {
        if (st.ctx->pending) std::rethrow_exception(std::exchange(st.ctx->pending, nullptr));
        ReportLibpng(&st.rows_failure, *st.ctx, st.limits);
        if (error) *error = st.rows_failure;
        return false;
    }
    st.rows_failed = false;
    st.rows_ended = last;
    st.next_row += n;
    Report(error, CodecFault::None, "");
    return true;
}

bool PNGReader::ReadsByRows() const {
    return state_->known_format && state_->read.passes == 1;
}

struct PNGWriter::State {
    explicit State(std::shared_ptr<Stream> s) : stream(std::move(s)), ctx(*stream) {}
    ~State() {
        if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
    // Throws the stream's exception, or libpng's reason as a CodecError.
    [[noreturn]] void Fail() {
        failed = true;
        if (ctx.pending) std::rethrow_exception(std::exchange(ctx.pending, nullptr));
        throw CodecError(CodecFault::Invalid,
                         ctx.message[0] == '\0'
                             ? std::string("libpng could not start an encoder")
                             : std::string("image refused (") + ctx.message + ")");
    }

    std::shared_ptr<Stream> stream;
    CallContext ctx;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA32;
    int next_row = 0;
    bool failed = false;
    bool finished = false;
    std::shared_ptr<PixelBuffer> converted;  // alpha 8 rows as RGBA 32, as WritePNG writes them
};

PNGWriter::PNGWriter(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
                     int level) {
    if (!stream) throw CodecError(CodecFault::NoInput, "no stream");
    state_ = std::make_unique<State>(std::move(stream));
    State& st = *state_;
    st.width = width;
    st.height = height;
    st.format = format;
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    const PNGStorage storage = PNGStorageOf(format);
    if (storage.through_rgba32) {
        st.converted = PixelBuffer::Create(std::max(width, 0), 1, PixelFormat::RGBA32);
    }
    if (width <= 0 || height <= 0 ||
        !StartWrite(&st.ctx, &st.png, &st.info, static_cast<png_uint_32>(width),
                    static_cast<png_uint_32>(height), storage.colour_type, storage.swap_red_blue,
                    level)) {
        if (width <= 0 || height <= 0) {
            std::snprintf(st.ctx.message, sizeof st.ctx.message, "%s",
                          "Image width or height is zero in IHDR");
        }
        st.Fail();
    }
}

PNGWriter::~PNGWriter() = default;

void PNGWriter::WriteRows(const PixelBuffer& rows, int y, int count) {
    State& st = *state_;
    if (st.failed || st.finished) throw CodecError(CodecFault::Invalid, "the PNG was ended");
    if (count > st.height - st.next_row) {
        throw CodecError(CodecFault::Invalid, "more rows than the image has");
    }
    for (int i = 0; i < count; ++i) {
        png_bytep row = const_cast<png_bytep>(rows.Row(y + i));
        if (st.converted) {
            std::vector<uint32_t> argb(static_cast<std::size_t>(st.width));
            rows.GetRow(0, y + i, st.width, argb.data());
            st.converted->SetRow(0, 0, st.width, argb.data());
            row = st.converted->Row(0);
        }
        // libpng only reads through the row pointer; the buffer is never changed.
        if (!WriteSomeRows(st.png, &row, 1)) st.Fail();
    }
    st.next_row += count;
}

void PNGWriter::Finish() {
    State& st = *state_;
    if (st.failed || st.finished) throw CodecError(CodecFault::Invalid, "the PNG was ended");
    if (st.next_row != st.height) {
        throw CodecError(CodecFault::Invalid, "the image's last rows were not given");
    }
    if (!WriteEnd(st.png, st.info)) st.Fail();
    st.finished = true;
}

std::string ImageOverLimits(uint32_t width, uint32_t height, const PNGLimits& limits) {
    return OverLimits(width, height, limits);
}

bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level) {
    return SavePNGFile(path, pixels, level, nullptr);
}

bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level,
                 CodecError* error) {
    if (!pixels) {
        Report(error, CodecFault::NoInput, "no pixel buffer");
        return false;
    }
    // Files are opened by the same names OpenStream takes, and resources are read-only.
    if (path.starts_with(RESOURCE_SCHEME)) {
        Report(error, CodecFault::File, "built-in resources are read-only");
        return false;
    }
    try {
        FileWriter writer;  // removes its temporary however this ends, unless committed
        if (WritePNG(writer.Add(path), pixels, level, error) != 1) return false;
        writer.Commit();
    } catch (const FileWriteError& e) {
        Report(error, CodecFault::File, e.reason());
        return false;
    }
    Report(error, CodecFault::None, "");
    return true;
}

}  // namespace tocklet
