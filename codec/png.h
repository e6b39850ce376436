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
// The codec keeps no state between calls: calls on different streams may run on any number of
// threads at once.
//
// Failures are reported one way across the codec (here and in codec/stream_helpers.h): as a
// CodecError. The functions here keep their plain results (none, 0, false) and fill in a
// CodecError for a caller who passes one; the stream helpers throw it. Errors of the stream
// itself (StreamReadError, StreamWriteError) are not codec failures and propagate unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// Largest width and height, in pixels, that ReadPNG accepts. A file claiming more is refused
// before any image memory is allocated, like any other invalid file; its CodecError (TooLarge)
// gives the sizes: "image is 60000 × 60000, over the limit of 16384 × 16384".
inline constexpr uint32_t PNG_MAX_WIDTH = 16384;
inline constexpr uint32_t PNG_MAX_HEIGHT = 16384;
// Bound, in bytes, on ancillary chunks (text, colour profiles) in ReadPNG: compressed ones are
// inflated no further, and libpng warns about longer ones. The codec returns pixels only, so such
// chunks never need more, and one over the bound never costs the image. Image data is streamed
// row by row and is not subject to it.
inline constexpr std::size_t PNG_MAX_CHUNK_BYTES = 1u << 20;

// Bounds one read applies to the image its header announces, checked before any image memory is
// allocated. They can only narrow the codec's own bounds above: a width or height over
// PNG_MAX_WIDTH or PNG_MAX_HEIGHT is refused whatever they say.
struct PNGLimits {
    uint32_t max_width = PNG_MAX_WIDTH;
    uint32_t max_height = PNG_MAX_HEIGHT;
    // Largest width × height; 0 = none beyond the width and height bounds.
    uint64_t max_pixels = 0;
};

// What a PNG's header announces, in the terms of the pixel buffer a read gives: its size, and the
// format chosen from the colour type as described at the top.
struct PNGHeader {
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::RGBA32;
};

// What kind of failure a CodecError reports.
enum class CodecFault {
    None,         // no failure: the call succeeded
    NoInput,      // the stream or the pixel buffer is none
    NotPng,       // the data does not start with the PNG signature
    Invalid,      // libpng refused the data or the image; the message gives libpng's reason
    TooLarge,     // the image is over PNG_MAX_WIDTH, PNG_MAX_HEIGHT or the read's PNGLimits
    Unsupported,  // a valid PNG in a form no pixel format holds
    Unencodable,  // a value the encoding cannot store (stream helpers)
    File,         // a file could not be written; the message is the system's reason
    NotAnImage,   // the data is none of the formats read (codec/image_file.h)
};

// A codec failure. what() is one line: for ReadPNG, WritePNG and SavePNGFile the reason alone
// (the caller knows its stream or path: "not a PNG image", "invalid PNG data (IDAT: CRC
// error)", "No space left on device"); for the stream helpers the whole message. A
// default-constructed CodecError has fault None and an empty message.
class CodecError : public std::runtime_error {
  public:
    CodecError() : CodecError(CodecFault::None, "") {}
    CodecError(CodecFault fault, const std::string& message)
        : std::runtime_error(message), fault_(fault) {}
    CodecFault fault() const { return fault_; }

  private:
    CodecFault fault_;
};

// Writes `pixels` into `stream` as one PNG at zlib level `level` (clamped into 0..9). Returns 1
// when the whole image was written, 0 when the stream or the buffer is none (nothing written) or
// libpng refused the image (for example a buffer with no pixels); after such a refusal some
// bytes may already be in the stream. Errors of the stream itself (StreamWriteError) propagate.
int WritePNG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
             int level);
// The same, and when it returns 0, `*error` (if not null) says why (NoInput or Invalid); on
// success `*error` is reset to fault None.
int WritePNG(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
             int level, CodecError* error);

// Reads one PNG from `stream` into a new pixel buffer. Returns nullptr when the stream is none
// (nothing read), when the first 8 bytes are not the PNG signature (the stream is then closed),
// and when the data is not a valid PNG or exceeds the size bounds above (the stream stays open,
// positioned wherever decoding stopped). Throws StreamReadError when the stream ends early,
// including inside the signature.
std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream);
// The same, and when it returns nullptr, `*error` (if not null) says why (NoInput, NotPng,
// Invalid, TooLarge or Unsupported); on success `*error` is reset to fault None.
std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream, CodecError* error);
// The same within `limits`: an image over them is refused as TooLarge, from its header, before
// any image memory is allocated ("image is 5000 × 4000 (20000000 pixels), over the limit of
// 1000000 pixels"; "image is 300 × 20, over the limit of 16 × 16").
std::shared_ptr<PixelBuffer> ReadPNG(const std::shared_ptr<Stream>& stream, const PNGLimits& limits,
                                     CodecError* error);

// Why an image of width × height is over `limits` and the codec's own bounds, in the words
// ReadPNG uses for TooLarge; "" when it is within them. The other image readers (codec/jpeg.h,
// codec/webp.h) refuse by the same rule with the same words.
std::string ImageOverLimits(uint32_t width, uint32_t height, const PNGLimits& limits);

// A rectangle of an image: columns x to x + width - 1 of rows y to y + height - 1.
struct PNGRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The pixel format a PNGReader decodes into.
enum class PNGPixels {
    // The format the colour type gives, as described at the top: grey 8, RGB 24 or RGBA 32.
    AsStored,
    // RGBA 32 for every colour type: grey spread over red, green and blue, opaque alpha (255)
    // where the image has none. The same pixels as decoding AsStored and converting to RGBA 32,
    // decoded straight into the buffer, so a palette, grey or RGB image costs one RGBA copy.
    RGBA32,
};

// One PNG read in two steps, so that a caller can look at the header, and at other images'
// headers, before deciding to decode: ReadHeader reads the signature and every chunk before the
// image data; ReadImage decodes the rest, straight into the new pixel buffer, so the peak memory
// of a read is about one image. Together they behave exactly as ReadPNG with the same limits:
// the same results, the same faults, the same stream position, StreamReadError thrown when the
// stream ends early. Dropping the reader after ReadHeader decodes nothing.
class PNGReader {
  public:
    explicit PNGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits = {});
    // The same, decoding into `pixels`; the header then gives that format too.
    PNGReader(std::shared_ptr<Stream> stream, const PNGLimits& limits, PNGPixels pixels);
    ~PNGReader();
    PNGReader(const PNGReader&) = delete;
    PNGReader& operator=(const PNGReader&) = delete;

    // The header, or none with `*error` (if not null) saying why: NoInput, NotPng (the stream
    // is then closed), Invalid, TooLarge. A second call returns the first one's answer.
    std::optional<PNGHeader> ReadHeader(CodecError* error = nullptr);
    // The image (reading the header first if that was not done), or nullptr with `*error` (if
    // not null) saying why, with the faults of ReadHeader and Invalid or Unsupported. Once it
    // has answered, or a read has thrown, later calls give nullptr with fault Invalid.
    std::shared_ptr<PixelBuffer> ReadImage(CodecError* error = nullptr);

    // The pixels of `region` alone (clipped to the image), in a new buffer of the region's size
    // and the header's format: otherwise exactly as ReadImage, which reads and checks the whole
    // file with the same results, faults and stream position. Rows are decoded one at a time
    // through one row of scratch and only the region's part is kept, so a small region of a large
    // image costs about the region, not the image. An interlaced image's passes each add pixels
    // to the rows, so its region's rows are kept whole until the last pass and then cut: it
    // costs the region's height times the image's width. A region that is empty after clipping
    // decodes and checks everything, then gives an empty buffer.
    std::shared_ptr<PixelBuffer> ReadImage(const PNGRegion& region, CodecError* error = nullptr);

    // The image a band at a time: the next `count` rows (fewer at the end) into rows y to
    // y + count - 1 of `rows`, a buffer of the image's width (or more) and the header's format,
    // decoded as asked through no more memory than the rows; the call that reads the last row
    // also reads and checks the rest of the file, as ReadImage does. An interlaced image cannot
    // be read by rows: it is decoded whole at the first call and handed out from there. Returns
    // false with `*error` saying why (the faults of ReadImage), and then keeps failing; a read
    // that throws leaves the reader failing too. Not to be mixed with ReadImage.
    bool ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error = nullptr);
    // Whether ReadNextRows decodes a band at a time: true once ReadHeader has given the header of
    // an image that is not interlaced; false for an interlaced one, which it decodes whole, and
    // before the header.
    bool ReadsByRows() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// One PNG written a band of rows at a time, with the bytes WritePNG writes for the same image and
// level: the header when the writer is made, rows as they are given, the end at Finish. For a
// caller that makes an image of any height through memory for a band of rows.
class PNGWriter {
  public:
    // Starts a PNG of width × height pixels of `format` (as WritePNG maps formats) at zlib level
    // `level` in `stream`. Throws CodecError (Invalid) when libpng refuses the image, the
    // stream's own errors, and std::invalid_argument for a value that is no pixel format.
    PNGWriter(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format, int level);
    ~PNGWriter();
    PNGWriter(const PNGWriter&) = delete;
    PNGWriter& operator=(const PNGWriter&) = delete;

    // Writes rows y to y + count - 1 of `rows` (of `format`, at least `width` wide) as the next
    // rows. Throws as the constructor does, and CodecError when more rows are given than the
    // image has.
    void WriteRows(const PixelBuffer& rows, int y, int count);
    // Writes the end of the PNG after its last row. Throws as WriteRows does, and CodecError when
    // rows are missing.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Saves `pixels` as a PNG file at `path` (created, or replaced), with the same settings as
// WritePNG, through the platform's file writer (platform/file_writer.h): whole or not at all,
// an earlier file's mode (and owner where permitted) kept, a symbolic link written through, a
// device written directly. A failure leaves any earlier file untouched and no partial file
// behind. Returns true on success; false when the buffer is none, libpng refuses it, `path` is a
// "res:" URL (resources are read-only) or the file cannot be written.
bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level);
// The same, and when it returns false, `*error` (if not null) says why: NoInput, Invalid, or
// File with the system's reason ("Permission denied"); on success it is reset to fault None.
bool SavePNGFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels, int level,
                 CodecError* error);

}  // namespace tocklet
