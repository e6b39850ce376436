#include "tocklet/codec/jpeg.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tocklet {
namespace {

// libjpeg reports errors by calling error_exit, which must not return: the same rules as for
// libpng (codec/png.cpp) keep that safe. Each libjpeg call sequence runs in one small function
// that holds the setjmp and has only trivially destructible locals; the error and warning
// callbacks copy libjpeg's message into the call's context and longjmp; the I/O callbacks catch
// whatever the stream throws, park it in the context and longjmp, and once libjpeg's state is
// released the parked exception is thrown again, unchanged.

// Bytes handed to libjpeg per read and per write.
constexpr std::size_t IO_BUFFER_BYTES = 1 << 16;
// A progressive JPEG is decoded once per scan; a file of thousands of tiny scans would take
// minutes for a small image. Real encoders write about ten.
constexpr int MAX_SCANS = 1000;

// What one reader or writer shares with its libjpeg callbacks.
struct JpegContext {
    jpeg_error_mgr errors;
    jmp_buf jump;
    Stream* stream = nullptr;
    std::exception_ptr pending;
    char message[JMSG_LENGTH_MAX] = {};
    JOCTET buffer[IO_BUFFER_BYTES];
};

JpegContext* ContextOf(j_common_ptr info) {
    return static_cast<JpegContext*>(info->client_data);
}

[[noreturn]] void Stop(JpegContext* ctx, const char* message) {
    std::snprintf(ctx->message, sizeof ctx->message, "%s", message);
    std::longjmp(ctx->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info) {
    JpegContext* ctx = ContextOf(info);
    info->err->format_message(info, ctx->message);
    std::longjmp(ctx->jump, 1);
}

// A warning means damaged data that libjpeg would decode anyway (with grey where data is
// missing): refused like an error, so no damaged image passes as a good one. Trace messages
// (level 1 and up) are ignored.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0) OnError(info);
}

void OnProgress(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MAX_SCANS) {
        Stop(ContextOf(info), "JPEG has too many scans");
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info) {
    JpegContext* ctx = ContextOf(reinterpret_cast<j_common_ptr>(info));
    std::size_t got = 0;
    try {
        got = ctx->stream->ReadSome(ctx->buffer, sizeof ctx->buffer);
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    if (ctx->pending) std::longjmp(ctx->jump, 1);
    if (got == 0) Stop(ctx, "JPEG data ends early");
    info->src->next_input_byte = ctx->buffer;
    info->src->bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    auto left = static_cast<std::size_t>(count);
    while (left > info->src->bytes_in_buffer) {
        left -= info->src->bytes_in_buffer;
        info->src->bytes_in_buffer = 0;
        FillInput(info);
    }
    info->src->next_input_byte += left;
    info->src->bytes_in_buffer -= left;
}

void InitDestination(j_compress_ptr info) {
    JpegContext* ctx = ContextOf(reinterpret_cast<j_common_ptr>(info));
    info->dest->next_output_byte = ctx->buffer;
    info->dest->free_in_buffer = sizeof ctx->buffer;
}

// Writes the buffer's first `size` bytes to the stream, or longjmps with the stream's exception.
void WriteOut(JpegContext* ctx, std::size_t size) {
    try {
        ctx->stream->WriteExact(ctx->buffer, size);
    } catch (...) {
        ctx->pending = std::current_exception();
    }
    if (ctx->pending) std::longjmp(ctx->jump, 1);
}

boolean EmptyOutput(j_compress_ptr info) {
    JpegContext* ctx = ContextOf(reinterpret_cast<j_common_ptr>(info));
    WriteOut(ctx, sizeof ctx->buffer);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpegContext* ctx = ContextOf(reinterpret_cast<j_common_ptr>(info));
    WriteOut(ctx, sizeof ctx->buffer - info->dest->free_in_buffer);
}

void Report(CodecError* error, CodecFault fault, const std::string& message) {
    if (error) *error = CodecError(fault, message);
}

// ---- The libjpeg call sequences, each with its own setjmp. They return false when libjpeg
// stopped them (the reason in the context).

bool CreateCall(jpeg_decompress_struct* info, JpegContext* ctx) {
    if (setjmp(ctx->jump)) return false;
    jpeg_create_decompress(info);
    return true;
}

bool HeaderCall(jpeg_decompress_struct* info, JpegContext* ctx, int* result) {
    if (setjmp(ctx->jump)) return false;
    *result = jpeg_read_header(info, TRUE);
    return true;
}

bool StartCall(jpeg_decompress_struct* info, JpegContext* ctx) {
    if (setjmp(ctx->jump)) return false;
    jpeg_start_decompress(info);
    return true;
}

bool RowCall(jpeg_decompress_struct* info, JpegContext* ctx, uint8_t* row) {
    if (setjmp(ctx->jump)) return false;
    JSAMPROW rows[1] = {row};
    while (jpeg_read_scanlines(info, rows, 1) != 1) {
        // A suspending source would return 0 rows; ours never suspends, so 0 means no progress.
        Stop(ctx, "JPEG data ends early");
    }
    return true;
}

bool FinishCall(jpeg_decompress_struct* info, JpegContext* ctx) {
    if (setjmp(ctx->jump)) return false;
    jpeg_finish_decompress(info);
    return true;
}

// The first `width` pixels of row y of `pixels` as libjpeg takes them, into `row`: grey as it is,
// every other format as RGB laid over `background`.
void ToJpegRow(const PixelBuffer& pixels, int y, int width, uint32_t background, uint32_t* argb,
               uint8_t* row) {
    if (pixels.format() == PixelFormat::Grey8) {
        std::memcpy(row, pixels.Row(y), static_cast<std::size_t>(width));
        return;
    }
    pixels.GetRow(0, y, width, argb);
    for (int x = 0; x < width; ++x) {
        const uint32_t p = argb[x], a = p >> 24;
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const uint32_t value = (p >> shift) & 255u, back = (background >> shift) & 255u;
            row[3 * x + c] = static_cast<uint8_t>((value * a + back * (255u - a) + 127u) / 255u);
        }
    }
}

bool StartCompressCall(jpeg_compress_struct* info, JpegContext* ctx, int width, int height,
                       bool grey, int quality) {
    if (setjmp(ctx->jump)) return false;
    jpeg_create_compress(info);
    jpeg_destination_mgr* dest = static_cast<jpeg_destination_mgr*>(info->mem->alloc_small(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(jpeg_destination_mgr)));
    dest->init_destination = InitDestination;
    dest->empty_output_buffer = EmptyOutput;
    dest->term_destination = TermDestination;
    info->dest = dest;
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = grey ? 1 : 3;
    info->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(info, TRUE);
    return true;
}

bool WriteRowCall(jpeg_compress_struct* info, JpegContext* ctx, uint8_t* row) {
    if (setjmp(ctx->jump)) return false;
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(info, rows, 1);
    return true;
}

bool FinishCompressCall(jpeg_compress_struct* info, JpegContext* ctx) {
    if (setjmp(ctx->jump)) return false;
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

struct JPEGReader::State {
    std::shared_ptr<Stream> stream;
    PNGLimits limits;
    JpegContext ctx;
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    jpeg_decompress_struct info{};
    bool created = false;
    bool header_read = false;
    bool started = false;
    bool done = false;  // answered, or failed: later reads give nothing
    std::optional<PNGHeader> header;
    CodecError header_error;
    int next_row = 0;
    std::vector<uint8_t> scratch;  // one decoded row, for ReadImage

    ~State() {
        if (created) jpeg_destroy_decompress(&info);
    }

    // Reports libjpeg's reason or throws the stream's exception; the reader is done.
    void Fail(CodecError* error) {
        done = true;
        if (created) {
            jpeg_destroy_decompress(&info);
            created = false;
        }
        if (ctx.pending) std::rethrow_exception(std::exchange(ctx.pending, nullptr));
        Report(error, CodecFault::Invalid, std::string("invalid JPEG data (") + ctx.message + ")");
    }
};

JPEGReader::JPEGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits)
    : state_(std::make_unique<State>()) {
    state_->stream = std::move(stream);
    state_->limits = limits;
}

JPEGReader::~JPEGReader() = default;

std::optional<PNGHeader> JPEGReader::ReadHeader(CodecError* error) {
    State& s = *state_;
    if (s.header_read) {
        if (error) *error = s.header_error;
        return s.header;
    }
    s.header_read = true;
    CodecError result;
    const auto finish = [&]() {
        s.header_error = result;
        if (error) *error = result;
        if (!s.header) s.done = true;
        return s.header;
    };
    if (!s.stream) {
        result = CodecError(CodecFault::NoInput, "no stream");
        return finish();
    }
    s.ctx.stream = s.stream.get();
    s.info.err = jpeg_std_error(&s.ctx.errors);
    s.ctx.errors.error_exit = OnError;
    s.ctx.errors.emit_message = OnMessage;
    s.info.client_data = &s.ctx;
    if (!CreateCall(&s.info, &s.ctx)) {
        s.Fail(&result);
        return finish();
    }
    s.created = true;
    s.source.init_source = InitSource;
    s.source.fill_input_buffer = FillInput;
    s.source.skip_input_data = SkipInput;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = TermSource;
    s.info.src = &s.source;
    s.progress.progress_monitor = OnProgress;
    s.info.progress = &s.progress;
    int status = 0;
    // A file that does not start with the start-of-image marker is no JPEG: told apart from a
    // damaged one, as the PNG reader tells a missing signature.
    if (!HeaderCall(&s.info, &s.ctx, &status)) {
        const bool no_jpeg = s.ctx.errors.msg_code == JERR_NO_SOI;
        s.Fail(&result);
        if (no_jpeg) result = CodecError(CodecFault::NotAnImage, "not a JPEG image");
        return finish();
    }
    if (status != JPEG_HEADER_OK) {
        result = CodecError(CodecFault::Invalid, "invalid JPEG data (no image)");
        return finish();
    }
    const std::string over = ImageOverLimits(s.info.image_width, s.info.image_height, s.limits);
    if (!over.empty()) {
        result = CodecError(CodecFault::TooLarge, over);
        return finish();
    }
    PixelFormat format = PixelFormat::RGB24;
    if (s.info.jpeg_color_space == JCS_GRAYSCALE) {
        s.info.out_color_space = JCS_GRAYSCALE;
        format = PixelFormat::Grey8;
    } else if (s.info.jpeg_color_space == JCS_YCbCr || s.info.jpeg_color_space == JCS_RGB) {
        s.info.out_color_space = JCS_RGB;
    } else {
        result = CodecError(CodecFault::Unsupported, "CMYK and YCCK JPEG images are not supported");
        return finish();
    }
    s.header = PNGHeader{static_cast<int>(s.info.image_width),
                         static_cast<int>(s.info.image_height), format};
    return finish();
}

bool JPEGReader::ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error) {
    State& s = *state_;
    if (!s.header_read) ReadHeader(error);
    if (s.done || !s.header) {
        if (s.header_read && !s.header) {
            if (error) *error = s.header_error;
        } else {
            Report(error, CodecFault::Invalid, "the image was already read");
        }
        return false;
    }
    if (!s.started) {
        if (!StartCall(&s.info, &s.ctx)) {
            s.Fail(error);
            return false;
        }
        s.started = true;
    }
    for (int i = 0; i < count; ++i) {
        if (s.next_row >= s.header->height) break;
        if (!RowCall(&s.info, &s.ctx, rows.Row(y + i))) {
            s.Fail(error);
            return false;
        }
        ++s.next_row;
    }
    if (s.next_row == s.header->height) {
        if (!FinishCall(&s.info, &s.ctx)) {
            s.Fail(error);
            return false;
        }
        s.done = true;
    }
    Report(error, CodecFault::None, "");
    return true;
}

std::shared_ptr<PixelBuffer> JPEGReader::ReadImage(const PNGRegion& region, CodecError* error) {
    State& s = *state_;
    if (!s.header_read) ReadHeader(error);
    if (s.done || !s.header) {
        if (s.header_read && !s.header) {
            if (error) *error = s.header_error;
        } else {
            Report(error, CodecFault::Invalid, "the image was already read");
        }
        return nullptr;
    }
    const PNGHeader header = *s.header;
    const int left = std::clamp(region.x, 0, header.width);
    const int top = std::clamp(region.y, 0, header.height);
    const int right =
        std::clamp<int64_t>(int64_t{region.x} + std::max(region.width, 0), left, header.width);
    const int bottom =
        std::clamp<int64_t>(int64_t{region.y} + std::max(region.height, 0), top, header.height);
    auto out = PixelBuffer::Create(right - left, bottom - top, header.format);
    auto row = PixelBuffer::Create(header.width, 1, header.format);
    const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel(header.format));
    for (int y = 0; y < header.height; ++y) {
        if (!ReadNextRows(*row, 0, 1, error)) return nullptr;
        if (y >= top && y < bottom && right > left) {
            std::memcpy(out->Row(y - top), row->Row(0) + static_cast<std::size_t>(left) * bytes,
                        static_cast<std::size_t>(right - left) * bytes);
        }
    }
    s.done = true;
    Report(error, CodecFault::None, "");
    return out;
}

struct JPEGWriter::State {
    JpegContext ctx;
    jpeg_compress_struct info{};
    std::shared_ptr<Stream> stream;
    JPEGWriteOptions options;
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGB24;
    int next_row = 0;
    bool ended = false;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> row;

    ~State() { jpeg_destroy_compress(&info); }
    // Throws the stream's exception, or libjpeg's reason as a CodecError; the writer is ended.
    [[noreturn]] void Fail() {
        ended = true;
        if (ctx.pending) std::rethrow_exception(std::exchange(ctx.pending, nullptr));
        throw CodecError(CodecFault::Invalid,
                         std::string("cannot encode JPEG (") + ctx.message + ")");
    }
};

JPEGWriter::JPEGWriter(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
                       const JPEGWriteOptions& options) {
    if (!stream) throw CodecError(CodecFault::NoInput, "no stream");
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        throw CodecError(
            CodecFault::Invalid,
            "a JPEG image is 1 to " + std::to_string(JPEG_MAX_DIMENSION) + " pixels on a side");
    }
    state_ = std::make_unique<State>();
    State& st = *state_;
    st.stream = std::move(stream);
    st.options = options;
    st.width = width;
    st.height = height;
    st.format = format;
    st.argb.resize(static_cast<std::size_t>(width));
    st.row.resize(static_cast<std::size_t>(width) * 3);
    st.ctx.stream = st.stream.get();
    st.info.err = jpeg_std_error(&st.ctx.errors);
    st.ctx.errors.error_exit = OnError;
    st.ctx.errors.emit_message = OnMessage;
    st.info.client_data = &st.ctx;
    if (!StartCompressCall(&st.info, &st.ctx, width, height, format == PixelFormat::Grey8,
                           options.quality)) {
        st.Fail();
    }
}

JPEGWriter::~JPEGWriter() = default;

void JPEGWriter::WriteRows(const PixelBuffer& rows, int y, int count) {
    State& st = *state_;
    if (st.ended) throw CodecError(CodecFault::Invalid, "the JPEG was ended");
    if (count > st.height - st.next_row) {
        throw CodecError(CodecFault::Invalid, "more rows than the image has");
    }
    for (int i = 0; i < count; ++i) {
        ToJpegRow(rows, y + i, st.width, st.options.background, st.argb.data(), st.row.data());
        if (!WriteRowCall(&st.info, &st.ctx, st.row.data())) st.Fail();
    }
    st.next_row += count;
}

void JPEGWriter::Finish() {
    State& st = *state_;
    if (st.ended) throw CodecError(CodecFault::Invalid, "the JPEG was ended");
    if (st.next_row != st.height) {
        throw CodecError(CodecFault::Invalid, "the image's last rows were not given");
    }
    if (!FinishCompressCall(&st.info, &st.ctx)) st.Fail();
    st.ended = true;
}

int WriteJPEG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
              const JPEGWriteOptions& options, CodecError* error) {
    if (!stream || !pixels) {
        Report(error, CodecFault::NoInput, !stream ? "no stream" : "no pixel buffer");
        return 0;
    }
    try {
        JPEGWriter writer(stream, pixels->width(), pixels->height(), pixels->format(), options);
        writer.WriteRows(*pixels, 0, pixels->height());
        writer.Finish();
    } catch (const CodecError& e) {
        if (error) *error = e;
        return 0;
    }
    Report(error, CodecFault::None, "");
    return 1;
}

}  // namespace tocklet
