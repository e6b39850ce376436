// PNG images inside open byte streams.
//
// The stream belongs to the caller: a PNG is one field among others in the caller's format, so
// both directions leave the stream open and positioned just after the image's last byte. The
// one exception is a read that does not start with the PNG signature, which closes the stream.
//
// Pixel formats map to PNG colour types as follows. Writing: grey 8 as greyscale, RGB 24 and
// BGR 24 as truecolour, RGBA 32 and BGRA 32 as truecolour with alpha, alpha 8 as truecolour with
// alpha after conversion to RGBA 32 (white with the buffer's alpha); always 8 bits per sample,
// not interlaced. Reading: 16-bit samples keep their high byte, palettes and low bit depths
// expand to 8 bits, a transparency chunk becomes an alpha channel; greyscale gives grey 8,
// truecolour RGB 24, and greyscale with alpha or truecolour with alpha RGBA 32. New buffers have
// rows aligned to 4 bytes.
//
// The codec keeps the stream of the call in progress in one module-level slot, so PNG calls must
// not run on two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// Largest width and height, in pixels, that ReadPNG accepts. A file claiming more is refused
// before any image memory is allocated, like any other invalid file.
inline constexpr uint32_t PNG_MAX_WIDTH = 16384;
inline constexpr uint32_t PNG_MAX_HEIGHT = 16384;
// Bound, in bytes, on ancillary chunks (text, colour profiles) in ReadPNG: compressed ones are
// inflated no further, and libpng warns about longer ones. The codec returns pixels only, so such
// chunks never need more, and one over the bound never costs the image. Image data is streamed
// row by row and is not subject to it.
inline constexpr std::size_t PNG_MAX_CHUNK_BYTES = 1u << 20;

// Writes `pixels` into `stream` as one PNG at zlib level `level` (clamped into 0..9). Returns 1
// when the whole image was written, 0 when the stream or the buffer is none (nothing written) or
// libpng refused the image (for example a buffer with no pixels); after such a refusal some
// bytes may already be in the stream. Errors of the stream itself (StreamWriteError) propagate.
int WritePNG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
             int level);

// Reads one PNG from `stream` into a new pixel buffer. Returns nullptr when the stream is none
// (nothing read), when the first 8 bytes are not the PNG signature (the stream is then closed),
// and when the data is not a valid PNG or exceeds the size bounds above (the stream stays open,
// positioned wherever decoding stopped). Throws StreamReadError when the stream ends early,
// including inside the signature.
std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream);

// Saves `pixels` as a PNG file at `path` (created, or replaced), with the same settings as
// WritePNG. The image is written to a temporary file beside `path` that replaces it only once
// complete, so a failure leaves any earlier file untouched and no partial file behind. The new
// file keeps an earlier file's permission bits (not its owner); a symbolic link at `path` is
// replaced by the file, not written through. Returns true on success; false when the buffer is
// none, libpng refuses it, or the file cannot be written.
bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level);

}  // namespace tocklet
