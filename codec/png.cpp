#include "tocklet/codec/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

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

// Reports what libpng said when it stopped a call; a header that libpng refused and that claims
// more than the size bounds is TooLarge, with the sizes.
void ReportLibpng(CodecError* error, const CallContext& ctx) {
    if (ctx.ahead_size == 16 && std::strcmp(ctx.message, "Invalid IHDR data") == 0) {
        const uint32_t width = BigEndian32(ctx.ahead + 8), height = BigEndian32(ctx.ahead + 12);
        if (width > PNG_MAX_WIDTH || height > PNG_MAX_HEIGHT) {
            Report(error, CodecFault::TooLarge,
                   "image is " + std::to_string(width) + " \u00d7 " + std::to_string(height) +
                       ", over the limit of " + std::to_string(PNG_MAX_WIDTH) + " \u00d7 " +
                       std::to_string(PNG_MAX_HEIGHT));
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

// Decoded images up to this many bytes are decoded straight into the new pixel buffer, which is
// allocated once the header is known. Larger ones are decoded into rows allocated as their data
// arrives and copied at the end, so that a small file claiming a large image costs no more
// memory than the data it really holds.
constexpr std::size_t DIRECT_DECODE_BYTES = 16u << 20;

// libpng's read state and the rows being decoded, for one ReadPNG call. It is filled by the
// two decoding steps below and released, rows included, however the call ends.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // After the header, with the read transforms applied.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::size_t row_bytes = 0;
    int passes = 1;
    // One pointer per row: into the pixel buffer, or to rows of our own (owns_rows).
    std::vector<png_bytep> rows;
    bool owns_rows = false;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    ~ReadState() {
        if (owns_rows) {
            for (png_bytep row : rows) {
                std::free(row);
            }
        }
        if (png != nullptr) png_destroy_read_struct(&png, &info, nullptr);
    }
};

enum class Step { Done, Failed, CannotCreate };

// Creates libpng's read state and reads everything up to the image data (the 8 signature bytes
// are already consumed). On Failed, ctx->pending may hold the stream's exception.
Step ReadHeader(CallContext* ctx, ReadState* s) {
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
    // 16-bit samples to 8 bits; palettes, low bit depths and transparency chunks expanded.
    png_set_strip_16(s->png);
    png_set_expand(s->png);
    s->passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->bit_depth, &s->colour_type, nullptr,
                 nullptr, nullptr);
    s->row_bytes = png_get_rowbytes(s->png, s->info);
    return Step::Done;
}

// Reads the image data into s->rows, then the rest of the file up to and including IEND. Rows
// of our own are allocated when their first pixels arrive.
Step ReadImage(ReadState* s) {
    if (setjmp(png_jmpbuf(s->png))) return Step::Failed;
    for (int pass = 0; pass < s->passes; ++pass) {
        for (png_uint_32 y = 0; y < s->height; ++y) {
            if (s->rows[y] == nullptr && (s->passes == 1 || PNG_ROW_IN_INTERLACE_PASS(y, pass))) {
                s->rows[y] = static_cast<png_bytep>(std::malloc(s->row_bytes));
                if (s->rows[y] == nullptr) png_error(s->png, "Out of memory for image rows");
            }
            // libpng only writes into rows that have pixels in this pass.
            png_read_row(s->png, s->rows[y], nullptr);
        }
    }
    png_read_end(s->png, s->info);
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
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            *format = PixelFormat::RGBA32;
            return true;
        default:
            return false;
    }
}

// Copies decoded rows of our own into a new pixel buffer of `format`.
std::shared_ptr<PixelBuffer> CopyRows(const ReadState& s, PixelFormat format) {
    const int width = static_cast<int>(s.width), height = static_cast<int>(s.height);
    auto pixels = PixelBuffer::Create(width, height, format, 4);
    if (s.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Two bytes per pixel, grey then alpha: grey goes to red, green and blue.
        for (int y = 0; y < height; ++y) {
            const png_byte* in = s.rows[y];
            uint8_t* out = pixels->Row(y);
            for (int x = 0; x < width; ++x, in += 2, out += 4) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = in[1];
            }
        }
    } else {
        const std::size_t row_bytes = static_cast<std::size_t>(width) * BytesPerPixel(format);
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels->Row(y), s.rows[y], row_bytes);
        }
    }
    return pixels;
}

}  // namespace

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

    std::shared_ptr<PixelBuffer> source = pixels;
    int colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int transforms = PNG_TRANSFORM_IDENTITY;
    switch (pixels->format()) {
        case PixelFormat::Grey8:
            colour_type = PNG_COLOR_TYPE_GRAY;
            break;
        case PixelFormat::RGB24:
            colour_type = PNG_COLOR_TYPE_RGB;
            break;
        case PixelFormat::BGR24:
            colour_type = PNG_COLOR_TYPE_RGB;
            transforms = PNG_TRANSFORM_BGR;
            break;
        case PixelFormat::RGBA32:
            break;
        case PixelFormat::BGRA32:
            transforms = PNG_TRANSFORM_BGR;
            break;
        case PixelFormat::Alpha8:
            source = pixels->Convert(PixelFormat::RGBA32);
            break;
    }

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
    if (!stream) {
        Report(error, CodecFault::NoInput, "no stream");
        return nullptr;
    }

    png_byte signature[8];
    stream->ReadExact(signature, sizeof signature);
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        stream->Close();
        Report(error, CodecFault::NotPng, "not a PNG image");
        return nullptr;
    }

    CallContext ctx(*stream);
    ReadAhead(&ctx);
    ReadState state;
    switch (ReadHeader(&ctx, &state)) {
        case Step::Done:
            break;
        case Step::Failed:
            if (ctx.pending) std::rethrow_exception(ctx.pending);
            ReportLibpng(error, ctx);
            return nullptr;
        case Step::CannotCreate:
            stream->Close();
            Report(error, CodecFault::Invalid, "libpng could not start a decoder");
            return nullptr;
    }

    PixelFormat format = PixelFormat::RGBA32;
    const bool known = state.bit_depth == 8 && FormatOf(state.colour_type, &format);
    const bool direct = known && state.colour_type != PNG_COLOR_TYPE_GRAY_ALPHA &&
                        state.row_bytes * state.height <= DIRECT_DECODE_BYTES;
    std::shared_ptr<PixelBuffer> pixels;
    state.rows.assign(state.height, nullptr);
    if (direct) {
        pixels = PixelBuffer::Create(static_cast<int>(state.width), static_cast<int>(state.height),
                                     format, 4);
        for (png_uint_32 y = 0; y < state.height; ++y) {
            state.rows[y] = pixels->Row(static_cast<int>(y));
        }
    } else {
        state.owns_rows = true;
    }

    if (ReadImage(&state) == Step::Failed) {
        if (ctx.pending) std::rethrow_exception(ctx.pending);
        ReportLibpng(error, ctx);
        return nullptr;
    }
    // An image in a form the pixel buffers do not have is read to its end, then dropped.
    if (!known) {
        Report(error, CodecFault::Unsupported,
               "no pixel format for colour type " + std::to_string(state.colour_type) + " at " +
                   std::to_string(state.bit_depth) + " bits");
        return nullptr;
    }
    Report(error, CodecFault::None, "");
    return direct ? pixels : CopyRows(state, format);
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
