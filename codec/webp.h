// WebP images inside open byte streams, through libwebp.
//
// Reading decodes with the library's defaults (the pixels dwebp gives): an image with alpha gives
// RGBA 32, one without RGB 24. Animated WebP images are refused as Unsupported. The header (the
// RIFF header and the first chunk) is read and checked against the size bounds before anything
// else; then the whole file is read, bounded by the size its RIFF header states, and decoded
// whole (libwebp decodes no part alone). The stream is left just after the RIFF data.
//
// Writing: lossy at a quality, or lossless (which keeps every pixel exactly, also the colour of
// transparent ones); the alpha is kept either way, losslessly. At most 16383 pixels on a side.
//
// Failures are reported as CodecError, as in codec/png.h; errors of the stream itself propagate.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// The WebP quality when none is given.
inline constexpr int WEBP_DEFAULT_QUALITY = 90;
// The largest width and height a WebP image can have.
inline constexpr int WEBP_MAX_SIDE = 16383;

struct WebPWriteOptions {
    // libwebp's quality, clamped into 0..100: for lossy images the image quality, for lossless
    // ones how hard the encoder tries.
    int quality = WEBP_DEFAULT_QUALITY;
    bool lossless = false;
};

// One WebP read in two steps, as PNGReader reads a PNG.
class WebPReader {
  public:
    explicit WebPReader(std::shared_ptr<Stream> stream, const PNGLimits& limits = {});
    ~WebPReader();
    WebPReader(const WebPReader&) = delete;
    WebPReader& operator=(const WebPReader&) = delete;

    // The header, or none with `*error` (if not null) saying why: NoInput, NotAnImage (no RIFF
    // WebP header), Invalid, TooLarge, Unsupported. A second call returns the first's answer.
    std::optional<PNGHeader> ReadHeader(CodecError* error = nullptr);
    // The pixels of `region` (clipped to the image), or nullptr with `*error` saying why. Once it
    // has answered, later calls give nullptr with fault Invalid.
    std::shared_ptr<PixelBuffer> ReadImage(const PNGRegion& region, CodecError* error = nullptr);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `pixels` into `stream` as one WebP. Returns 1 when the whole image was written, 0 when
// the stream or the buffer is none, it has no pixels or is over WEBP_MAX_SIDE on a side, or
// libwebp refuses it (with `*error`, if not null, saying why). Stream errors propagate.
int WriteWebP(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
              const WebPWriteOptions& options, CodecError* error = nullptr);

}  // namespace tocklet
