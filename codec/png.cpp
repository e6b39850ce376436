#include "tocklet/codec/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace tocklet {
namespace {

// libpng reports errors with longjmp. The rules that keep that safe in C++:
// - each libpng call sequence runs in one small function that holds the setjmp and has only
//   trivially destructible locals, so a longjmp never skips a destructor;
// - the error callback only longjmps; it never throws (callers learn of a failure from the
//   result, none or 0, so libpng's message is not kept);
// - the I/O callbacks catch whatever the stream throws, park it in the call's context and turn
//   it into a libpng error, so no exception crosses libpng's C frames; once libpng's state is
//   released the parked exception is thrown again, unchanged, to the caller.

// The stream of the PNG call in progress. The I/O callbacks find their stream here.
std::shared_ptr<Stream> g_png_stream;

// Puts a stream into the slot for the length of one call and takes it out again however the
// call ends, so the slot never keeps a stream alive after the call.
class StreamSlot {
  public:
    explicit StreamSlot(const std::shared_ptr<Stream>& stream)
        : previous_(std::exchange(g_png_stream, stream)) {}
    ~StreamSlot() { g_png_stream = std::move(previous_); }
    StreamSlot(const StreamSlot&) = delete;
    StreamSlot& operator=(const StreamSlot&) = delete;

  private:
    std::shared_ptr<Stream> previous_;
};

// What one call shares with its libpng callbacks (libpng's error pointer).
struct CallContext {
    std::exception_ptr pending;  // the stream's own exception, thrown again after cleanup
};

CallContext* ContextOf(png_structp png) {
    return static_cast<CallContext*>(png_get_error_ptr(png));
}

[[noreturn]] void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Warnings (an odd ancillary chunk, a colour profile libpng does not like) do not stop
// decoding; a library has no business printing them.
void OnWarning(png_structp, png_const_charp) {}

// The stream in the slot; a call always fills it before libpng can ask for I/O.
Stream& SlotStream() {
    if (!g_png_stream) throw std::logic_error("PNG stream slot is empty");
    return *g_png_stream;
}

void OnRead(png_structp png, png_bytep data, size_t length) {
    try {
        SlotStream().ReadExact(data, length);
        return;
    } catch (...) {
        ContextOf(png)->pending = std::current_exception();
    }
    png_error(png, "stream read failed");
}

void OnWrite(png_structp png, png_bytep data, size_t length) {
    try {
        SlotStream().WriteExact(data, length);
        return;
    } catch (...) {
        ContextOf(png)->pending = std::current_exception();
    }
    png_error(png, "stream write failed");
}

void OnFlush(png_structp png) {
    try {
        SlotStream().Flush();
        return;
    } catch (...) {
        ContextOf(png)->pending = std::current_exception();
    }
    png_error(png, "stream flush failed");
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
    png_set_write_fn(png, nullptr, OnWrite, OnFlush);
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
    png_set_read_fn(s->png, nullptr, OnRead);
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
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    StreamSlot slot(stream);
    if (!stream || !pixels) return 0;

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

    CallContext ctx;
    const bool written =
        Encode(&ctx, rows.data(), static_cast<png_uint_32>(source->width()),
               static_cast<png_uint_32>(source->height()), colour_type, transforms, level);
    if (ctx.pending) std::rethrow_exception(ctx.pending);
    return written ? 1 : 0;
}

std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream) {
    StreamSlot slot(stream);
    if (!stream) return nullptr;

    png_byte signature[8];
    stream->ReadExact(signature, sizeof signature);
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        stream->Close();
        return nullptr;
    }

    CallContext ctx;
    ReadState state;
    switch (ReadHeader(&ctx, &state)) {
        case Step::Done:
            break;
        case Step::Failed:
            if (ctx.pending) std::rethrow_exception(ctx.pending);
            return nullptr;
        case Step::CannotCreate:
            stream->Close();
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
        return nullptr;
    }
    // An image in a form the pixel buffers do not have is read to its end, then dropped.
    if (!known) return nullptr;
    return direct ? pixels : CopyRows(state, format);
}

bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level) {
    if (!pixels || path.empty()) return false;
    namespace fs = std::filesystem;
    // A name beside the target that no other file has, so the rename stays on one file system.
    std::string temp;
    std::error_code ec;
    for (unsigned attempt = 0;; ++attempt) {
        temp = path + ".tmp" + std::to_string(attempt);
        if (!fs::exists(temp, ec) && !ec) break;
        if (attempt == 1000) return false;
    }
    bool saved = false;
    {
        auto stream = OpenStream(temp, StreamMode::Write);
        if (!stream) return false;
        try {
            saved = WritePNG(stream, pixels, level) == 1;
            stream->Close();  // reports a failure to write out buffered bytes
        } catch (const std::runtime_error&) {
            saved = false;  // the file could not be written: reported as false
        } catch (...) {
            stream.reset();
            fs::remove(temp, ec);
            throw;
        }
    }
    // The new file takes the place of an older one with the older one's permission bits.
    struct stat older;
    if (saved && ::stat(path.c_str(), &older) == 0) {
        saved = ::chmod(temp.c_str(), older.st_mode & 07777) == 0;
    }
    if (saved) {
        fs::rename(temp, path, ec);
        saved = !ec;
    }
    if (!saved) fs::remove(temp, ec);
    return saved;
}

}  // namespace tocklet
