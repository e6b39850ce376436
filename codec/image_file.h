// Images in any of the formats Tocklet reads and writes: PNG (codec/png.h), JPEG (codec/jpeg.h)
// and WebP (codec/webp.h), chosen by content when reading and by the caller (or a file name's
// extension) when writing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tocklet/codec/jpeg.h"
#include "tocklet/codec/png.h"
#include "tocklet/codec/png_encoder.h"
#include "tocklet/codec/webp.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/rows.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

enum class ImageFormat : uint8_t { PNG, JPEG, WebP };

// "png", "jpeg", "webp".
std::string_view ImageFormatName(ImageFormat format);
// The format called `name`, ignoring ASCII case: "png", "jpeg" or "jpg", "webp"; none otherwise.
std::optional<ImageFormat> ImageFormatNamed(std::string_view name);
// The format that the extension of `path` names (.png, .jpg, .jpeg, .jpe, .jfif, .webp, any
// case); none for a path without one of those.
std::optional<ImageFormat> ImageFormatOfPath(std::string_view path);
// The format whose signature `bytes` start with (the PNG signature, a JPEG start-of-image marker,
// a RIFF header of form WEBP); none when they start with none of them or are too short to tell.
std::optional<ImageFormat> ImageFormatOfBytes(const uint8_t* bytes, std::size_t size);

// How WriteImage writes.
struct ImageWriteOptions {
    ImageFormat format = ImageFormat::PNG;
    int png_level = 6;                   // zlib level, as PNGWriteOptions takes it
    int quality = JPEG_DEFAULT_QUALITY;  // JPEG and WebP quality
    bool lossless = false;               // WebP: lossless
    uint32_t background = 0xFFFFFFFFu;   // JPEG: the colour pixels with alpha are laid over
    std::size_t png_in_flight_bytes = 0;  // PNG: as PNGWriteOptions::in_flight_bytes
};

// One image of any format read in two steps: ReadHeader looks at the first bytes to tell the
// format, then reads that format's header within `limits`; ReadImage decodes, as the format's own
// reader does (PNGReader, JPEGReader, WebPReader).
class ImageReader {
  public:
    explicit ImageReader(std::shared_ptr<Stream> stream, const PNGLimits& limits = {});
    ~ImageReader();
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    // The header, or none with `*error` saying why: NotAnImage for data of no known format
    // ("not a PNG, JPEG or WebP image"), and the faults of the format's reader. A stream that
    // ends inside the first bytes is NotAnImage too; one that ends inside a PNG throws
    // StreamReadError, as PNGReader does (JPEG and WebP report it as Invalid).
    std::optional<PNGHeader> ReadHeader(CodecError* error = nullptr);
    // The format, once ReadHeader has told it; none before, or for data of no known format.
    std::optional<ImageFormat> format() const;
    // The pixels of `region`, as the format's reader gives them.
    std::shared_ptr<PixelBuffer> ReadImage(const PNGRegion& region, CodecError* error = nullptr);
    // The whole image.
    std::shared_ptr<PixelBuffer> ReadImage(CodecError* error = nullptr);
    // The next `count` rows of the whole image into rows y.. of `rows` (of the image's width and
    // the header's format), for a caller that takes the image a band at a time. PNG and JPEG are
    // decoded row by row as asked (an interlaced PNG whole, see PNGReader::ReadNextRows); WebP,
    // which libwebp decodes whole, at the first call, and handed out from there. Returns false
    // with `*error` saying why. Not to be mixed with ReadImage.
    bool ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error = nullptr);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `pixels` into `stream` in `options.format`. Returns 1 when the whole image was
// written, 0 with `*error` (if not null) saying why, as WritePNGParallel, WriteJPEG and
// WriteWebP do.
int WriteImage(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
               const ImageWriteOptions& options, CodecError* error = nullptr);

// Reads the image file at `path` (a file path, or a "res:" URL) of any known format, within
// `limits`; nullptr with `*error` saying why (File with the system's reason when it cannot be
// opened; Invalid for a file that ends early).
std::shared_ptr<PixelBuffer> ReadImageFile(const std::string& path, const PNGLimits& limits = {},
                                           CodecError* error = nullptr);
// Saves `pixels` at `path` in `options.format`, through the platform's file writer, whole or
// not at all, as SavePNGFile does. Returns false with `*error` saying why.
bool WriteImageFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels,
                    const ImageWriteOptions& options, CodecError* error = nullptr);

// An ImageReader as a RowSource: the header read when it is made, rows read as asked. Throws
// the reader's CodecError (and the stream's own errors) from the constructor and ReadRows.
class ImageRowReader : public RowSource {
  public:
    explicit ImageRowReader(std::shared_ptr<ImageReader> reader);
    int width() const override { return header_.width; }
    int height() const override { return header_.height; }
    PixelFormat format() const override { return header_.format; }
    void ReadRows(PixelBuffer& rows, int y, int count) override;

  private:
    std::shared_ptr<ImageReader> reader_;
    PNGHeader header_;
};

// A RowSink that encodes an image of width × height pixels of `format` into `stream` in
// `options.format` as its rows arrive: PNG a band of rows at a time on several threads
// (PNGEncoder), JPEG a row at a time (JPEGWriter), each with the bytes WriteImage writes for the
// same image; WebP, which libwebp encodes whole, from rows kept until Finish. Throws CodecError
// and the stream's own errors.
class ImageRowWriter : public RowSink {
  public:
    ImageRowWriter(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
                   const ImageWriteOptions& options);
    ~ImageRowWriter() override;
    void WriteRows(const PixelBuffer& rows, int y, int count) override;
    void Finish() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// An ImageRowWriter into a file through the platform's file writer: the file appears, whole, at
// Finish, and an earlier file stays untouched until then (and for good when the writer is dropped
// unfinished). Throws CodecError, with fault File and the system's reason for the file's errors.
class ImageFileWriter : public RowSink {
  public:
    ImageFileWriter(const std::string& path, int width, int height, PixelFormat format,
                    const ImageWriteOptions& options);
    ~ImageFileWriter() override;
    void WriteRows(const PixelBuffer& rows, int y, int count) override;
    void Finish() override;

  private:
    FileWriter file_;
    std::unique_ptr<ImageRowWriter> rows_;
};

}  // namespace tocklet
