/*
 * Decodes and encodes still WebP images between streams and pixel buffers. Reading runs in two
 * steps over one shared state: the header step takes at most 64 bytes, settles size and format and
 * remembers its answer, and the image step appends the remaining bytes to those, decodes the whole
 * and cuts out the region. The image step runs the header step itself if the caller did not, and
 * can be tried once. Writing brings the pixels into one of two byte orders, then lets libwebp push
 * its output through a callback, which holds back stream exceptions until libwebp's memory has
 * been freed.
 */
#include "tocklet/codec/webp.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace tocklet {
namespace {

// The RIFF header (12 bytes) and enough of the first chunk for libwebp to give the image's size
// and features, whichever chunk comes first.
constexpr std::size_t HEADER_BYTES = 64;

void Report(CodecError* error, CodecFault fault, const std::string& message) {
    if (error) *error = CodecError(fault, message);
}

// Widening each byte before the shift keeps a top byte of 128 or more out of the sign bit of an
// int. The bytes 24 00 00 00 (hex) give 36.
uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

const char* StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK:
            return "no error";
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "suspended";
        case VP8_STATUS_USER_ABORT:
            return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "data ends early";
    }
    return "unknown error";
}

// What the encoder's output callback shares with its caller.
struct Sink {
    // Borrowed: the shared_ptr passed to WriteWebP keeps the stream alive while the encoder runs.
    Stream* stream;
    std::exception_ptr pending;
};

// libwebp's output callback: the stream's exception is parked, never thrown through libwebp.
int OnWrite(const uint8_t* data, size_t size, const WebPPicture* picture) {
    Sink* sink = static_cast<Sink*>(picture->custom_ptr);
    try {
        sink->stream->WriteExact(data, size);
        return 1;
    } catch (...) {
        sink->pending = std::current_exception();
        // 0 tells libwebp to stop, so WebPEncode fails and WriteWebP rethrows the parked
        // exception.
        return 0;
    }
}

}  // namespace

// Carried from the header step to the image step. The bytes the first step took stay in data,
// because decoding needs the file from its first byte.
struct WebPReader::State {
    std::shared_ptr<Stream> stream;
    PNGLimits limits;
    bool header_read = false;
    bool done = false;
    std::optional<PNGHeader> header;
    CodecError header_error;
    std::vector<uint8_t> data;  // the RIFF data read so far
    std::size_t total = 0;      // the RIFF data's whole length, from its header
};

WebPReader::WebPReader(std::shared_ptr<Stream> stream, const PNGLimits& limits)
    : state_(std::make_unique<State>()) {
    state_->stream = std::move(stream);
    state_->limits = limits;
}

WebPReader::~WebPReader() = default;

std::optional<PNGHeader> WebPReader::ReadHeader(CodecError* error) {
    State& s = *state_;
    if (s.header_read) {
        if (error) *error = s.header_error;
        return s.header;
    }
    s.header_read = true;
    CodecError result;
    // Returns go through here so that a repeated call can give the same answer; a missing header
    // also sets done, which bars ReadImage from reading on.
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
    try {
        s.data.resize(12);
        s.stream->ReadExact(s.data.data(), 12);
        if (std::memcmp(s.data.data(), "RIFF", 4) != 0 ||
            std::memcmp(s.data.data() + 8, "WEBP", 4) != 0) {
            result = CodecError(CodecFault::NotAnImage, "not a WebP image");
            return finish();
        }
        // The RIFF size field leaves out the tag and itself, 8 bytes: a field of 100 means 108
        // bytes in all.
        s.total = std::size_t{LittleEndian32(s.data.data() + 4)} + 8;
        // 20 bytes are the RIFF header and one chunk header. The check also keeps head - 12 below
        // from wrapping round.
        if (s.total < 12 + 8) {
            result = CodecError(CodecFault::Invalid, "invalid WebP data (RIFF size too small)");
            return finish();
        }
        // A file shorter than 64 bytes is not read past its end, so whatever follows it stays in
        // the stream.
        const std::size_t head = std::min(s.total, HEADER_BYTES);
        s.data.resize(head);
        s.stream->ReadExact(s.data.data() + 12, head - 12);
    } catch (const StreamReadError&) {
        result = CodecError(CodecFault::Invalid, "invalid WebP data (data ends early)");
        return finish();
    }
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(s.data.data(), s.data.size(), &features);
    if (status != VP8_STATUS_OK) {
        result = CodecError(CodecFault::Invalid,
                            std::string("invalid WebP data (") + StatusText(status) + ")");
        return finish();
    }
    const std::string over = ImageOverLimits(static_cast<uint32_t>(features.width),
                                             static_cast<uint32_t>(features.height), s.limits);
    if (!over.empty()) {
        result = CodecError(CodecFault::TooLarge, over);
        return finish();
    }
    if (features.has_animation) {
        result = CodecError(CodecFault::Unsupported, "animated WebP images are not supported");
        return finish();
    }
    // Compressed data is never much larger than the pixels it holds; a header that claims far
    // more is refused before that much is read. Lossless WebP stays under about 4.2 bytes a
    // pixel even on noise; the margin leaves room for metadata.
    const uint64_t pixels = uint64_t(features.width) * uint64_t(features.height);
    // An image of 100 by 100 pixels may have 1048576 + 80000 = 1128576 bytes. This bounds the
    // buffer that ReadImage sizes from the stated length.
    if (s.total > (uint64_t{1} << 20) + 8 * pixels) {
        result = CodecError(CodecFault::Invalid, "invalid WebP data (RIFF size " +
                                                     std::to_string(s.total - 8) +
                                                     " is far more than the image can hold)");
        return finish();
    }
    s.header = PNGHeader{features.width, features.height,
                         features.has_alpha ? PixelFormat::RGBA32 : PixelFormat::RGB24};
    return finish();
}

std::shared_ptr<PixelBuffer> WebPReader::ReadImage(const PNGRegion& region, CodecError* error) {
    State& s = *state_;
    if (!s.header_read) ReadHeader(error);
    // A failed header sets done as well, so the inner test tells the cases apart: a failed header
    // repeats its own fault, a spent reader reports Invalid.
    if (s.done || !s.header) {
        if (s.header_read && !s.header) {
            if (error) *error = s.header_error;
        } else {
            Report(error, CodecFault::Invalid, "the image was already read");
        }
        return nullptr;
    }
    // Set before the read, because a failure past this point may already have moved the stream,
    // and a retry would start in the wrong place.
    s.done = true;
    const PNGHeader header = *s.header;
    try {
        const std::size_t had = s.data.size();
        // Growing keeps the header bytes in front. The total is never below what was read, and a
        // file of 64 bytes or less leaves 0 bytes to fetch.
        s.data.resize(s.total);
        s.stream->ReadExact(s.data.data() + had, s.total - had);
    } catch (const StreamReadError&) {
        Report(error, CodecFault::Invalid, "invalid WebP data (data ends early)");
        return nullptr;
    }
    auto image = PixelBuffer::Create(header.width, header.height, header.format);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        Report(error, CodecFault::Invalid, "libwebp version mismatch");
        return nullptr;
    }
    config.output.colorspace = header.format == PixelFormat::RGBA32 ? MODE_RGBA : MODE_RGB;
    // libwebp writes straight into the rows of image, with the pitch as the step between them;
    // WebPFreeDecBuffer leaves such memory alone, so image stays valid.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image->data();
    config.output.u.RGBA.stride = static_cast<int>(image->pitch());
    config.output.u.RGBA.size = image->pitch() * static_cast<std::size_t>(header.height);
    const VP8StatusCode status = WebPDecode(s.data.data(), s.data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    // Swapping with an empty vector gives the memory back, which clear() need not do, before a
    // second buffer may be allocated for the crop.
    std::vector<uint8_t>().swap(s.data);
    if (status != VP8_STATUS_OK) {
        Report(error, CodecFault::Invalid,
               std::string("invalid WebP data (") + StatusText(status) + ")");
        return nullptr;
    }
    const int left = std::clamp(region.x, 0, header.width);
    const int top = std::clamp(region.y, 0, header.height);
    // Computed from the unclamped x, so a region at -10 with width 30 ends at 20 and the part
    // outside is dropped. The 64-bit sum cannot overflow. With left as the lower bound, a region
    // wholly outside gets width 0, and a negative width counts as 0.
    const int right =
        std::clamp<int64_t>(int64_t{region.x} + std::max(region.width, 0), left, header.width);
    const int bottom =
        std::clamp<int64_t>(int64_t{region.y} + std::max(region.height, 0), top, header.height);
    Report(error, CodecFault::None, "");
    if (left == 0 && top == 0 && right == header.width && bottom == header.height) return image;
    auto out = PixelBuffer::Create(right - left, bottom - top, header.format);
    const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel(header.format));
    // Copied row by row, since the two buffers may differ in pitch.
    for (int y = top; y < bottom; ++y) {
        std::memcpy(out->Row(y - top), image->Row(y) + static_cast<std::size_t>(left) * bytes,
                    static_cast<std::size_t>(right - left) * bytes);
    }
    return out;
}

int WriteWebP(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
              const WebPWriteOptions& options, CodecError* error) {
    if (!stream || !pixels) {
        Report(error, CodecFault::NoInput, !stream ? "no stream" : "no pixel buffer");
        return 0;
    }
    if (pixels->width() == 0 || pixels->height() == 0 || pixels->width() > WEBP_MAX_SIDE ||
        pixels->height() > WEBP_MAX_SIDE) {
        Report(error, CodecFault::Invalid,
               "a WebP image is 1 to " + std::to_string(WEBP_MAX_SIDE) + " pixels on a side");
        return 0;
    }
    const PixelFormat format = pixels->format();
    const bool alpha = HasAlpha(format);
    const PixelFormat wanted = alpha ? PixelFormat::RGBA32 : PixelFormat::RGB24;
    // The two imports used below take red first, so other layouts are converted; input keeps the
    // converted copy alive until encoding ends.
    const std::shared_ptr<const PixelBuffer> input =
        format == wanted ? pixels : std::shared_ptr<const PixelBuffer>(pixels->Convert(wanted));

    WebPConfig config;
    if (!WebPConfigInit(&config)) {
        Report(error, CodecFault::Invalid, "libwebp version mismatch");
        return 0;
    }
    config.quality = static_cast<float>(std::clamp(options.quality, 0, 100));
    config.lossless = options.lossless ? 1 : 0;
    // Without exact, libwebp may change the colour of fully transparent pixels even in lossless
    // mode.
    config.exact = options.lossless ? 1 : 0;
    WebPPicture picture;
    if (!WebPValidateConfig(&config) || !WebPPictureInit(&picture)) {
        Report(error, CodecFault::Invalid, "libwebp refused the settings");
        return 0;
    }
    // Must precede the import, which fills ARGB or YUV planes according to this flag: lossless
    // coding works on ARGB, lossy on YUV.
    picture.use_argb = options.lossless ? 1 : 0;
    picture.width = input->width();
    picture.height = input->height();
    Sink sink{stream.get(), nullptr};
    picture.writer = OnWrite;
    picture.custom_ptr = &sink;
    const int stride = static_cast<int>(input->pitch());
    int done = alpha ? WebPPictureImportRGBA(&picture, input->data(), stride)
                     : WebPPictureImportRGB(&picture, input->data(), stride);
    if (done) done = WebPEncode(&config, &picture);
    const WebPEncodingError code = picture.error_code;
    WebPPictureFree(&picture);
    // Comes after WebPPictureFree, so that the throw leaks nothing, and before the test of done,
    // since a stream failure also makes the encode fail and would otherwise be reported as
    // Invalid.
    if (sink.pending) std::rethrow_exception(sink.pending);
    if (!done) {
        Report(error, CodecFault::Invalid,
               "cannot encode WebP (libwebp error " + std::to_string(static_cast<int>(code)) + ")");
        return 0;
    }
    Report(error, CodecFault::None, "");
    return 1;
}

}  // namespace tocklet
