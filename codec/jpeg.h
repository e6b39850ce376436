// JPEG images inside open byte streams, through libjpeg.
//
// Reading decodes with the library's defaults (the pixels djpeg gives): a greyscale JPEG gives
// grey 8, a colour one RGB 24; CMYK and YCCK JPEGs are refused as Unsupported. The reader reads
// ahead of what it decodes, so the stream's position afterwards is not just after the image.
// Data that libjpeg finds corrupt (including what it would only warn about, such as a file cut
// short, which it would fill out with grey) is refused as Invalid with libjpeg's reason.
//
// Writing: grey 8 as a greyscale JPEG, the other formats as colour (libjpeg's defaults: YCbCr,
// 4:2:0, baseline). JPEG holds no alpha: a pixel with alpha a is first laid over the background
// colour, each channel (c × a + background × (255 - a)) / 255 rounded to nearest.
//
// Failures are reported as CodecError, as in codec/png.h; errors of the stream itself propagate
// unchanged. Calls on different streams may run on any number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// The JPEG quality when none is given.
inline constexpr int JPEG_DEFAULT_QUALITY = 90;

struct JPEGWriteOptions {
    // libjpeg's quality, clamped into 1..100.
    int quality = JPEG_DEFAULT_QUALITY;
    // The colour (ARGB; its alpha is ignored) that pixels with alpha are laid over.
    uint32_t background = 0xFFFFFFFFu;
};

// One JPEG read in two steps, as PNGReader reads a PNG: the header (with the size bounds of
// `limits` checked before any image memory is allocated), then the pixels.
class JPEGReader {
  public:
    explicit JPEGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits = {});
    ~JPEGReader();
    JPEGReader(const JPEGReader&) = delete;
    JPEGReader& operator=(const JPEGReader&) = delete;

    // The header, or none with `*error` (if not null) saying why: NoInput, NotAnImage (no JPEG
    // start marker), Invalid, TooLarge, Unsupported. A second call returns the first's answer.
    std::optional<PNGHeader> ReadHeader(CodecError* error = nullptr);
    // The pixels of `region` (clipped to the image) in a new buffer of the header's format, the
    // rows decoded one at a time and only the region's kept; or nullptr with `*error` saying why.
    // Once it has answered, later calls give nullptr with fault Invalid.
    std::shared_ptr<PixelBuffer> ReadImage(const PNGRegion& region, CodecError* error = nullptr);
    // The next `count` rows of the whole image, into rows y .. y + count - 1 of `rows` (of the
    // image's width and the header's format): for a caller that takes the image a band at a
    // time. Returns false with `*error` saying why, and then keeps failing.
    bool ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error = nullptr);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// One JPEG written a band of rows at a time, with the bytes WriteJPEG writes for the same image:
// for a caller that makes an image of any height through memory for a band of rows.
class JPEGWriter {
  public:
    // Starts a JPEG of width × height pixels of `format` in `stream`. Throws CodecError (NoInput,
    // or Invalid for a size of 0 or over 65500 on a side) and the stream's own errors.
    JPEGWriter(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
               const JPEGWriteOptions& options = {});
    ~JPEGWriter();
    JPEGWriter(const JPEGWriter&) = delete;
    JPEGWriter& operator=(const JPEGWriter&) = delete;
    // Writes rows y to y + count - 1 of `rows` (of the format, at least the width wide) as the
    // image's next rows. Throws as the constructor does, and CodecError for rows beyond the last.
    void WriteRows(const PixelBuffer& rows, int y, int count);
    // Ends the JPEG after its last row; throws as WriteRows does, and when rows are missing.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `pixels` into `stream` as one JPEG. Returns 1 when the whole image was written, 0 when
// the stream or the buffer is none, the buffer has no pixels or is over 65500 on a side (with
// `*error`, if not null, saying why; some bytes may already be written). Stream errors propagate.
int WriteJPEG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
              const JPEGWriteOptions& options, CodecError* error = nullptr);

}  // namespace tocklet
