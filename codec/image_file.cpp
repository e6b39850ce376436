/*
 * Reads and writes images in three formats through one interface, by picking a format's codec and
 * forwarding calls to it. ImageReader takes the first bytes of its stream to choose a reader, puts
 * them back in front through a PrefixedStream, and passes header, region and row requests on.
 * Writing follows the caller's options: WriteImage takes a whole buffer, while ImageRowWriter
 * takes rows and needs Finish at the end. The file functions turn stream and file errors into
 * CodecError faults, and they commit a file only after its encoding has succeeded.
 */
#include "tocklet/codec/image_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

// Enough of the start to tell every format: the RIFF header of a WebP is the longest.
constexpr std::size_t SNIFF_BYTES = 12;

// A null `error` drops the report. Fault None with an empty message marks success, which
// overwrites whatever an earlier call left in the caller's object.
void Report(CodecError* error, CodecFault fault, const std::string& message) {
    if (error) *error = CodecError(fault, message);
}

// A stream that gives `prefix` first, then the rest of `inner`: the bytes read to tell the
// format, handed to the format's reader as if never read.
class PrefixedStream : public Stream {
  public:
    PrefixedStream(std::shared_ptr<Stream> inner, const uint8_t* prefix, std::size_t size)
        : inner_(std::move(inner)), prefix_(prefix, prefix + size) {}
    std::size_t ReadSome(void* dst, std::size_t n) override {
        // One call is served from the prefix or from `inner_`, not from both, so a read across the
        // border comes back short. With a 12-byte prefix, a request for 100 bytes returns 12 and
        // the next call goes to `inner_`. Callers must loop, as ReadHeader does.
        if (pos_ < prefix_.size()) {
            const std::size_t count = std::min(n, prefix_.size() - pos_);
            std::memcpy(dst, prefix_.data() + pos_, count);
            pos_ += count;
            return count;
        }
        return inner_->ReadSome(dst, n);
    }
    std::size_t WriteSome(const void*, std::size_t) override { return 0; }
    void Close() override { inner_->Close(); }

  private:
    std::shared_ptr<Stream> inner_;
    std::vector<uint8_t> prefix_;
    std::size_t pos_ = 0;
};

// WriteImage and ImageRowWriter both take their PNG settings from here, which keeps their output
// alike. Fields not set here, such as the thread count, keep the defaults of PNGWriteOptions.
PNGWriteOptions PNGOptions(const ImageWriteOptions& options) {
    PNGWriteOptions png;
    png.level = options.png_level;
    png.in_flight_bytes = options.png_in_flight_bytes;
    return png;
}

}  // namespace

std::string_view ImageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::PNG:
            return "png";
        case ImageFormat::JPEG:
            return "jpeg";
        case ImageFormat::WebP:
            return "webp";
    }
    // Reached only by a value that is none of the enumerators.
    return "png";
}

std::optional<ImageFormat> ImageFormatNamed(std::string_view name) {
    if (SameIgnoringCase(name, "png")) return ImageFormat::PNG;
    if (SameIgnoringCase(name, "jpeg") || SameIgnoringCase(name, "jpg")) return ImageFormat::JPEG;
    if (SameIgnoringCase(name, "webp")) return ImageFormat::WebP;
    return std::nullopt;
}

std::optional<ImageFormat> ImageFormatOfPath(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "a.b/c" the dot is at 1 and the slash
    // at 3, so there is no extension. A path ending in a dot gives an empty extension, which
    // matches no name below.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::nullopt;
    }
    const std::string_view extension = path.substr(dot + 1);
    // These two count as file extensions only; ImageFormatNamed does not accept them as format
    // names.
    if (SameIgnoringCase(extension, "jpe") || SameIgnoringCase(extension, "jfif")) {
        return ImageFormat::JPEG;
    }
    return ImageFormatNamed(extension);
}

std::optional<ImageFormat> ImageFormatOfBytes(const uint8_t* bytes, std::size_t size) {
    static constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each test checks `size` before it touches the bytes, so short input falls through to none. A
    // JPEG can be told from 3 bytes, a PNG needs 8 and a WebP 12.
    if (size >= 8 && std::memcmp(bytes, PNG_SIGNATURE, 8) == 0) return ImageFormat::PNG;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFormat::JPEG;
    }
    // RIFF is a container for other kinds of data too, so the form at offset 8 has to match as
    // well. Bytes 4 to 7 hold a length that differs from file to file and are not compared.
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 &&
        std::memcmp(bytes + 8, "WEBP", 4) == 0) {
        return ImageFormat::WebP;
    }
    return std::nullopt;
}

// At most one of `png`, `jpeg` and `webp` is set, matching `format`. When none is set after
// sniffing, `sniff_error` holds the reason and is given again on later calls. `next_row` counts
// the rows handed out of `whole`; PNG and JPEG rows do not use it.
struct ImageReader::State {
    std::shared_ptr<Stream> stream;
    PNGLimits limits;
    bool sniffed = false;
    std::optional<ImageFormat> format;
    CodecError sniff_error;
    std::optional<PNGHeader> header;
    std::unique_ptr<PNGReader> png;
    std::unique_ptr<JPEGReader> jpeg;
    std::unique_ptr<WebPReader> webp;
    std::shared_ptr<PixelBuffer> whole;  // WebP for ReadNextRows: decoded at the first call
    int next_row = 0;
};

ImageReader::ImageReader(std::shared_ptr<Stream> stream, const PNGLimits& limits)
    : state_(std::make_unique<State>()) {
    state_->stream = std::move(stream);
    state_->limits = limits;
}

// Defined here because the unique_ptr can delete a State only where that type is complete; the
// header merely declares it.
ImageReader::~ImageReader() = default;

std::optional<ImageFormat> ImageReader::format() const {
    return state_->format;
}

std::optional<PNGHeader> ImageReader::ReadHeader(CodecError* error) {
    State& s = *state_;
    if (!s.sniffed) {
        // Set before the first read, since the sniffed bytes are gone from the stream and a second
        // attempt would start in the wrong place.
        s.sniffed = true;
        if (!s.stream) {
            s.sniff_error = CodecError(CodecFault::NoInput, "no stream");
        } else {
            uint8_t start[SNIFF_BYTES];
            std::size_t got = 0;
            // ReadSome may return less than asked, so the loop runs until 12 bytes are in or a
            // read gives 0, the end of the stream. A 5-byte stream leaves `got` at 5, and only
            // those bytes are examined and replayed.
            while (got < SNIFF_BYTES) {
                const std::size_t n = s.stream->ReadSome(start + got, SNIFF_BYTES - got);
                if (n == 0) break;
                got += n;
            }
            s.format = ImageFormatOfBytes(start, got);
            auto stream = std::make_shared<PrefixedStream>(s.stream, start, got);
            if (!s.format) {
                s.sniff_error = CodecError(CodecFault::NotAnImage, "not a PNG, JPEG or WebP image");
            } else if (*s.format == ImageFormat::PNG) {
                s.png = std::make_unique<PNGReader>(stream, s.limits);
            } else if (*s.format == ImageFormat::JPEG) {
                s.jpeg = std::make_unique<JPEGReader>(stream, s.limits);
            } else {
                s.webp = std::make_unique<WebPReader>(stream, s.limits);
            }
        }
    }
    // The header is kept: the format's reader answers for it only until it decodes.
    if (s.header) {
        if (error) *error = CodecError();
        return s.header;
    }
    // A header that fails to read leaves `s.header` empty, so the next call asks the format's
    // reader again.
    if (s.png) s.header = s.png->ReadHeader(error);
    if (s.jpeg) s.header = s.jpeg->ReadHeader(error);
    if (s.webp) s.header = s.webp->ReadHeader(error);
    if (!s.png && !s.jpeg && !s.webp && error) *error = s.sniff_error;
    return s.header;
}

std::shared_ptr<PixelBuffer> ImageReader::ReadImage(const PNGRegion& region, CodecError* error) {
    State& s = *state_;
    // Only the first call has to go through ReadHeader, which creates the reader. Later calls go
    // straight to that reader, or to the kept sniff error if there is none.
    if (!s.sniffed && !ReadHeader(error)) return nullptr;
    if (s.png) return s.png->ReadImage(region, error);
    if (s.jpeg) return s.jpeg->ReadImage(region, error);
    if (s.webp) return s.webp->ReadImage(region, error);
    if (error) *error = s.sniff_error;
    return nullptr;
}

std::shared_ptr<PixelBuffer> ImageReader::ReadImage(CodecError* error) {
    const std::optional<PNGHeader> header = ReadHeader(error);
    if (!header) return nullptr;
    return ReadImage(PNGRegion{0, 0, header->width, header->height}, error);
}

// `y` is the place in the destination only; the source position advances by itself from call to
// call.
bool ImageReader::ReadNextRows(PixelBuffer& rows, int y, int count, CodecError* error) {
    State& s = *state_;
    const std::optional<PNGHeader> header = ReadHeader(error);
    if (!header) return false;
    if (s.jpeg) return s.jpeg->ReadNextRows(rows, y, count, error);
    if (s.png) return s.png->ReadNextRows(rows, y, count, error);
    if (!s.whole) {
        s.whole = ReadImage(PNGRegion{0, 0, header->width, header->height}, error);
        if (!s.whole) return false;
    }
    const std::size_t bytes =
        static_cast<std::size_t>(header->width) * BytesPerPixel(header->format);
    // Stops at the last row even if more were asked for, and still succeeds. With a height of 10
    // and `next_row` at 8, a count of 4 copies rows 8 and 9, after which the decoded image is
    // released.
    for (int i = 0; i < count && s.next_row < header->height; ++i, ++s.next_row)
        std::memcpy(rows.Row(y + i), s.whole->Row(s.next_row), bytes);
    if (s.next_row == header->height) s.whole.reset();
    Report(error, CodecFault::None, "");
    return true;
}

int WriteImage(const std::shared_ptr<Stream>& stream, const std::shared_ptr<PixelBuffer>& pixels,
               const ImageWriteOptions& options, CodecError* error) {
    switch (options.format) {
        case ImageFormat::JPEG:
            return WriteJPEG(stream, pixels, {options.quality, options.background}, error);
        case ImageFormat::WebP:
            return WriteWebP(stream, pixels, {options.quality, options.lossless}, error);
        case ImageFormat::PNG:
            break;
    }
    // PNG leaves the switch to get here, and so would a value outside the enum.
    return WritePNGParallel(stream, pixels, PNGOptions(options), error);
}

std::shared_ptr<PixelBuffer> ReadImageFile(const std::string& path, const PNGLimits& limits,
                                           CodecError* error) {
    // Cleared so that a failed open which sets no errno gets the "cannot open" message instead of
    // the reason of some earlier failure.
    errno = 0;
    std::shared_ptr<Stream> stream = OpenStream(path, StreamMode::Read);
    if (!stream) {
        Report(error, CodecFault::File, errno ? std::strerror(errno) : "cannot open " + path);
        return nullptr;
    }
    ImageReader reader(stream, limits);
    try {
        return reader.ReadImage(error);
    } catch (const StreamReadError&) {
        Report(error, CodecFault::Invalid, "the file ends early");
        return nullptr;
    }
}

bool WriteImageFile(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels,
                    const ImageWriteOptions& options, CodecError* error) {
    if (!pixels) {
        Report(error, CodecFault::NoInput, "no pixel buffer");
        return false;
    }
    if (path.starts_with(RESOURCE_SCHEME)) {
        Report(error, CodecFault::File, "built-in resources are read-only");
        return false;
    }
    try {
        FileWriter writer;  // removes its temporary however this ends, unless committed
        // Returning here skips Commit, so a failed encoding leaves nothing at `path`, and `error`
        // keeps what the encoder reported.
        if (WriteImage(writer.Add(path), pixels, options, error) != 1) return false;
        writer.Commit();
    } catch (const FileWriteError& e) {
        Report(error, CodecFault::File, e.reason());
        return false;
    }
    Report(error, CodecFault::None, "");
    return true;
}

ImageRowReader::ImageRowReader(std::shared_ptr<ImageReader> reader) : reader_(std::move(reader)) {
    CodecError error;
    const std::optional<PNGHeader> header = reader_->ReadHeader(&error);
    // A constructor cannot return a failure, so the error is thrown. Once built, the object has a
    // valid copy of the header, and width, height and format need no further reading.
    if (!header) throw error;
    header_ = *header;
}

void ImageRowReader::ReadRows(PixelBuffer& rows, int y, int count) {
    CodecError error;
    if (!reader_->ReadNextRows(rows, y, count, &error)) throw error;
}

// One of `png`, `jpeg` and `webp_rows` is set by the constructor and receives the rows. `stream`
// and `webp` are filled for WebP alone, as the other two encoders take the stream over at once.
struct ImageRowWriter::State {
    std::unique_ptr<PNGEncoder> png;
    std::unique_ptr<JPEGWriter> jpeg;
    // WebP: libwebp encodes whole images, so the rows are kept until Finish.
    std::unique_ptr<BufferRowSink> webp_rows;
    std::shared_ptr<Stream> stream;
    WebPWriteOptions webp;
};

ImageRowWriter::ImageRowWriter(std::shared_ptr<Stream> stream, int width, int height,
                               PixelFormat format, const ImageWriteOptions& options)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    switch (options.format) {
        case ImageFormat::PNG:
            s.png = std::make_unique<PNGEncoder>(std::move(stream), width, height, format,
                                                 PNGOptions(options));
            break;
        case ImageFormat::JPEG:
            s.jpeg =
                std::make_unique<JPEGWriter>(std::move(stream), width, height, format,
                                             JPEGWriteOptions{options.quality, options.background});
            break;
        case ImageFormat::WebP:
            // Checked now because WebP encoding waits until Finish; otherwise a bad size would
            // show up only after all rows had been collected. A side of exactly WEBP_MAX_SIDE
            // passes, while 0 or one pixel more throws.
            if (!stream) throw CodecError(CodecFault::NoInput, "no stream");
            if (width <= 0 || height <= 0 || width > WEBP_MAX_SIDE || height > WEBP_MAX_SIDE) {
                throw CodecError(
                    CodecFault::Invalid,
                    "a WebP image is 1 to " + std::to_string(WEBP_MAX_SIDE) + " pixels on a side");
            }
            s.stream = std::move(stream);
            s.webp = {options.quality, options.lossless};
            s.webp_rows = std::make_unique<BufferRowSink>(width, height, format);
            break;
    }
}

ImageRowWriter::~ImageRowWriter() = default;

void ImageRowWriter::WriteRows(const PixelBuffer& rows, int y, int count) {
    State& s = *state_;
    if (s.png) return s.png->WriteRows(rows, y, count);
    if (s.jpeg) return s.jpeg->WriteRows(rows, y, count);
    s.webp_rows->WriteRows(rows, y, count);
}

void ImageRowWriter::Finish() {
    State& s = *state_;
    if (s.png) return s.png->Finish();
    if (s.jpeg) return s.jpeg->Finish();
    CodecError error;
    // For WebP this is the first write to the stream, and the rows collected so far are encoded in
    // one go.
    if (!WriteWebP(s.stream, s.webp_rows->pixels(), s.webp, &error)) throw error;
}

ImageFileWriter::ImageFileWriter(const std::string& path, int width, int height, PixelFormat format,
                                 const ImageWriteOptions& options) {
    if (path.starts_with(RESOURCE_SCHEME)) {
        throw CodecError(CodecFault::File, "built-in resources are read-only");
    }
    try {
        // The row writer encodes into the stream that `file_` hands out for `path`. Only file
        // errors are translated below; a CodecError from the encoder passes through unchanged.
        rows_ = std::make_unique<ImageRowWriter>(file_.Add(path), width, height, format, options);
    } catch (const FileWriteError& e) {
        throw CodecError(CodecFault::File, e.reason());
    }
}

// Members are destroyed in reverse order of declaration, so the encoder in `rows_` goes before the
// FileWriter that supplied its stream. Keep `file_` declared first.
ImageFileWriter::~ImageFileWriter() = default;

void ImageFileWriter::WriteRows(const PixelBuffer& rows, int y, int count) {
    try {
        rows_->WriteRows(rows, y, count);
    } catch (const FileWriteError& e) {
        throw CodecError(CodecFault::File, e.reason());
    }
}

void ImageFileWriter::Finish() {
    try {
        rows_->Finish();
        // Must come after the encoder's Finish, which may still write to the stream. If Finish
        // throws, Commit is skipped and the earlier file stays as it was.
        file_.Commit();
    } catch (const FileWriteError& e) {
        throw CodecError(CodecFault::File, e.reason());
    }
}

}  // namespace tocklet
