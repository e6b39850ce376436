// PNG images written on several threads at once.
//
// The rows are cut into bands of a fixed number of rows, decided by the image's size and pixel
// format alone (PNGBandRows). Each band is filtered and deflated on a thread of its own:
// every row gets the filter whose output bytes have the least entropy, and each band's deflate
// starts from the last 32 KiB of the filtered data before it, so the bands join into one zlib
// stream that compresses almost as a single one would (measured: under 1 % larger than one
// stream with the same filters). libpng writes the signature, the header and
// the end; the encoder writes one IDAT chunk per band. The bytes written never depend on the
// number of threads.
//
// Formats map to colour types as WritePNG maps them (codec/png.h): grey 8 as greyscale, RGB 24
// and BGR 24 as truecolour, RGBA 32 and BGRA 32 as truecolour with alpha, alpha 8 as white
// truecolour with the buffer's alpha; 8 bits per sample, not interlaced. The file decodes to
// the same pixels as WritePNG's, though its bytes differ.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tocklet/codec/png.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// How the parallel encoder writes a PNG.
struct PNGWriteOptions {
    int level = 6;    // zlib level, clamped into 0..9
    int threads = 0;  // threads that filter and deflate; 0 = one per core the process may run on, 1 = the caller's alone
    // Rows of the bands handed out but not yet written, about: 0 for 64 MiB and at least two
    // bands; any other figure allows as few as one band, and no more threads than it has bands.
    // A smaller figure bounds memory, a larger one lets more threads work; the bytes are the same.
    std::size_t in_flight_bytes = 0;
};

// Rows per band for a `width` × `height` image in `format`: the fewest that give at least
// 1 MiB of filtered data and no more than 48 bands (at least 1; the last band may be shorter).
// Throws std::invalid_argument for a value that is no pixel format.
int PNGBandRows(int width, int height, PixelFormat format);

// Writes one PNG into a stream from rows given in order, top to bottom, in pieces of any size,
// so that an image can be encoded while its later rows are still being made. Full bands are
// filtered and deflated on the encoder's threads as they arrive, and written to the stream in
// order on the calling thread; at most a few bands per thread, and about 64 MiB of rows, wait at
// any time, so memory stays bounded whatever the image's size. The stream is only touched by the
// thread that calls the encoder's methods, and only from within them.
//
// Failures throw: CodecError (NoInput for no stream; Invalid when libpng refuses the header,
// for rows that do not fit the image, or for a call after a failure), and the stream's own
// errors (StreamWriteError) unchanged. A band is written some time after its rows are given, so
// a write failure may surface in a later call than the rows it carried. After any failure, or
// when the encoder is dropped before Finish, the stream holds a partial image. A value that is no
// pixel format throws std::invalid_argument.
class PNGEncoder {
  public:
    // Starts a `width` × `height` image in `format` and writes its signature and header.
    PNGEncoder(std::shared_ptr<Stream> stream, int width, int height, PixelFormat format,
               const PNGWriteOptions& options = {});
    ~PNGEncoder();
    PNGEncoder(const PNGEncoder&) = delete;
    PNGEncoder& operator=(const PNGEncoder&) = delete;

    // Gives rows `y` to `y + count - 1` of `pixels` as the image's next rows. The buffer must
    // have the image's width and format, and may be reused once this returns (the rows are
    // copied). Throws CodecError (Invalid) when the rows lie outside `pixels`, the buffer does
    // not match, or the image would get more rows than its height.
    void WriteRows(const PixelBuffer& pixels, int y, int count);
    // Waits for every band, writes the rest of the image and the end, and flushes the stream.
    // Throws CodecError (Invalid) when fewer rows than the height were given. A second call
    // does nothing.
    void Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `pixels` into `stream` as one PNG with PNGEncoder. Returns 1 when the whole image was
// written; 0 when the stream or the buffer is none (nothing written) or libpng refused the image
// (a buffer with no pixels: nothing written), with `*error` (if not null) saying why (NoInput or
// Invalid); on success `*error` is reset to fault None. Errors of the stream propagate.
int WritePNGParallel(const std::shared_ptr<Stream>& stream,
                     const std::shared_ptr<PixelBuffer>& pixels, const PNGWriteOptions& options,
                     CodecError* error = nullptr);

// Saves `pixels` as a PNG file at `path` with WritePNGParallel, exactly as SavePNGFile saves one
// with WritePNG: whole or not at all, through the platform's file writer, with the same results
// and faults.
bool SavePNGFileParallel(const std::string& path, const std::shared_ptr<PixelBuffer>& pixels,
                         const PNGWriteOptions& options, CodecError* error = nullptr);

}  // namespace tocklet
