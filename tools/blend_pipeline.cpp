#include "tocklet/tools/blend_pipeline.h"


#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tocklet/codec/image_file.h"
#include "tocklet/codec/png_encoder.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/compose.h"
#include "tocklet/platform/bands.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/pixel_buffer.h"
#include "tocklet/platform/rows.h"
#include "tocklet/platform/stream.h"
#include "tocklet/tools/cli.h"

namespace tocklet::blend_tool {

namespace {

using cli::DataError;

// Bands each reader may hold at once: one being blended, one ready, one being decoded.
constexpr int SLOTS = 3;

// Reads an image's bands ahead of their use, on a thread of its own, into SLOTS buffers handed
// out in order: the reading of later bands runs beside the blending and encoding of earlier ones.
// Without a thread to be had, each band is read when it is asked for.
class BandReader {
  public:
    // `fill(buffer, band)` reads band `band` into `buffer`, bands in order from 0 to bands - 1;
    // `finish()` then reads whatever follows the last band. Either throws when it cannot.
    BandReader(std::vector<std::shared_ptr<PixelBuffer>> buffers, int bands,
               std::function<void(PixelBuffer&, int)> fill, std::function<void()> finish)
        : buffers_(std::move(buffers)),
          bands_(bands),
          fill_(std::move(fill)),
          finish_(std::move(finish)) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    BandReader(const BandReader&) = delete;
    BandReader& operator=(const BandReader&) = delete;
    ~BandReader() {
        Cancel();
        if (thread_.joinable()) thread_.join();
    }

    // The next band, once it is read; nullptr once reading has failed (Join says why).
    PixelBuffer* Next() {
        if (!thread_.joinable()) {
            if (failure_ || taken_ == bands_) return nullptr;
            PixelBuffer& buffer = *buffers_[taken_ % SLOTS];
            try {
                fill_(buffer, taken_);
            } catch (...) {
                failure_ = std::current_exception();
                return nullptr;
            }
            ++taken_;
            return &buffer;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return filled_ > taken_ || failure_ || ended_; });
        if (failure_ || filled_ == taken_) return nullptr;
        return buffers_[taken_++ % SLOTS].get();
    }
    // The buffer Next gave last may be read into again.
    void Release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++released_;
        }
        changed_.notify_all();
    }
    // Reads no further band, and not what follows the last.
    void Cancel() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
    }
    // Waits until the reading has ended (everything read, a failure, or Cancel) and gives its
    // failure, none when there was none.
    std::exception_ptr Join() {
        if (thread_.joinable()) {
            thread_.join();
        } else if (!failure_ && !cancelled_) {
            try {
                finish_();
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        return failure_;
    }

  private:
    void Run() {
        try {
            for (int band = 0; band < bands_; ++band) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return filled_ - released_ < SLOTS || cancelled_; });
                    if (cancelled_) break;
                }
                fill_(*buffers_[band % SLOTS], band);
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    ++filled_;
                }
                changed_.notify_all();
            }
            bool cancelled = false;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                cancelled = cancelled_;
            }
            if (!cancelled) finish_();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    std::vector<std::shared_ptr<PixelBuffer>> buffers_;
    int bands_;
    std::function<void(PixelBuffer&, int)> fill_;
    std::function<void()> finish_;
    int filled_ = 0;    // bands read
    int taken_ = 0;     // bands handed out by Next
    int released_ = 0;  // bands given back by Release
    bool cancelled_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: started once everything it reads is in place
};

std::vector<std::shared_ptr<PixelBuffer>> BandBuffers(int width, int rows, PixelFormat format) {
    std::vector<std::shared_ptr<PixelBuffer>> buffers(SLOTS);
    for (auto& buffer : buffers)
        buffer = PixelBuffer::Create(width, rows, format);
    return buffers;
}

// OUT as its rows arrive. A file is written through a temporary that replaces OUT at Finish, so
// a failure on the way leaves OUT as it was; standard output, and a path the file writer would
// write directly, get the encoded image at the end, so a failure leaves nothing half-written
// there either.
class Output {
  public:
    Output(const std::string& path, int width, int height, int level) : path_(path) {
        ImageWriteOptions options;
        options.png_level = level;
        Try([&] {
            if (cli::IsStdio(path) || WritesDirectly(path)) {
                memory_ = std::make_shared<MemoryStream>();
                rows_ = std::make_unique<ImageRowWriter>(memory_, width, height,
                                                         PixelFormat::RGBA32, options);
            } else {
                rows_ = std::make_unique<ImageFileWriter>(path, width, height, PixelFormat::RGBA32,
                                                          options);
            }
        });
    }
    void WriteRows(const PixelBuffer& rows, int count) {
        Try([&] { rows_->WriteRows(rows, 0, count); });
    }
    void Finish() {
        Try([&] { rows_->Finish(); });
        if (!memory_) return;
        if (cli::IsStdio(path_)) {
            cli::WriteStdout(memory_->data(), "a PNG image");
            return;
        }
        try {
            WriteFileWhole(path_, memory_->data());
        } catch (const FileWriteError& e) {
            throw DataError("cannot write " + path_ + ": " + e.reason());
        }
    }

  private:
    template <typename Body>
    void Try(Body body) {
        try {
            body();
        } catch (const CodecError& e) {
            if (cli::IsStdio(path_)) throw DataError("cannot encode the image");
            throw DataError("cannot write " + path_ + ": " + e.what());
        }
    }
    std::string path_;
    std::shared_ptr<MemoryStream> memory_;
    std::unique_ptr<RowSink> rows_;
};

}  // namespace

void BlendAndSave(InputImage& source, const PNGRegion& region, InputImage& dest, int64_t left,
                  int64_t top, const Args& args) {
    const PNGHeader &s = source.header, &d = dest.header;
    // Bands of about a million pixels of the wider image at the most (so that a wide SOURCE
    // over a narrow DEST costs no more), and no taller than the encoder's own bands, so that its
    // first band starts deflating as soon as possible.
    const int band_rows = std::max(1, std::min(PNGBandRows(d.width, d.height, PixelFormat::RGBA32),
                                               ComposeBandRows(std::max(d.width, s.width))));
    const int bands = static_cast<int>((int64_t{d.height} + band_rows - 1) / band_rows);
    const auto rows_of = [&](int band) {
        return static_cast<int>(std::min<int64_t>(band_rows, d.height - int64_t{band} * band_rows));
    };
    const int64_t bottom = top + region.height;
    // The rows of DEST's band `band` that SOURCE covers: [first, last), empty when first >= last.
    const auto covered = [&](int band) {
        const int64_t band_top = int64_t{band} * band_rows;
        return std::pair<int64_t, int64_t>(std::max(band_top, top),
                                           std::min(band_top + rows_of(band), bottom));
    };

    // SOURCE: its rows that land, a band at a time, with the rows above and below them read
    // through a few rows of scratch and checked. An interlaced SOURCE has no row done before its
    // last pass: its region is decoded whole with the first band, as a whole read would.
    const bool source_by_rows = source.reader->ReadsByRows();
    std::shared_ptr<PixelBuffer> source_whole;
    const int scratch_rows = std::min(band_rows, 16);
    const std::shared_ptr<PixelBuffer> scratch =
        source_by_rows ? PixelBuffer::Create(s.width, scratch_rows, s.format) : nullptr;
    int source_next = 0;  // SOURCE's rows read so far, by rows
    const auto source_skip_to = [&](int row) {
        while (source_next < row) {
            const int count = std::min(scratch_rows, row - source_next);
            DecodeRows(source, *scratch, 0, count);
            source_next += count;
        }
    };
    const auto fill_source = [&](PixelBuffer& buffer, int band) {
        if (!source_by_rows) {
            if (band == 0) source_whole = DecodeImage(source, region);
            return;
        }
        const auto [first, last] = covered(band);
        if (first >= last) return;
        const int from = region.y + static_cast<int>(first - top);
        const int count = static_cast<int>(last - first);
        source_skip_to(from);
        DecodeRows(source, buffer, 0, count);
        source_next = from + count;
    };
    const auto finish_source = [&] {
        if (source_by_rows) source_skip_to(s.height);
    };

    // DEST, a band at a time, in the RGBA 32 the composite writes (a palette, grey or RGB DEST
    // decodes straight into it).
    const auto fill_dest = [&](PixelBuffer& buffer, int band) {
        DecodeRows(dest, buffer, 0, rows_of(band));
    };

    // The output is started before the readers, and a failure to start it is held back until
    // both images have been read: an image that cannot be decoded is reported first, as when
    // nothing is written before both are decoded.
    std::exception_ptr out_failure;
    std::optional<Output> out;
    try {
        out.emplace(args.out_path, d.width, d.height, args.level);
    } catch (const DataError&) {
        out_failure = std::current_exception();
    }

    // Declared after everything their threads use, so that they are stopped first.
    // A band's buffers need no more rows than the band has, nor a source band more than land.
    const int dest_rows_held = std::min(band_rows, d.height);
    const int source_rows_held = std::max(1, std::min(dest_rows_held, region.height));
    BandReader source_rows(source_by_rows ? BandBuffers(s.width, source_rows_held, s.format)
                                          : BandBuffers(1, 1, s.format),
                           bands, fill_source, finish_source);
    BandReader dest_rows(BandBuffers(d.width, dest_rows_held, d.format), bands, fill_dest, [] {});

    // The composite reads the state and the source band and writes its own rows of the DEST band
    // alone, so its threads need no locking.
    const BlendState state(args.mode->function, args.flags);
    const int count = region.width;
    bool dest_failed = false;
    for (int band = 0; band < bands; ++band) {
        PixelBuffer* source_band = source_rows.Next();
        if (!source_band) {
            dest_rows.Cancel();
            break;
        }
        // After DEST has failed, SOURCE is still read to its end: its failure, if it has one,
        // is the one reported.
        PixelBuffer* dest_band = dest_failed ? nullptr : dest_rows.Next();
        dest_failed = dest_band == nullptr;
        if (dest_band && !out_failure) {
            std::shared_ptr<PixelBuffer> converted;
            if (dest_band->format() != PixelFormat::RGBA32) {
                converted = dest_band->Convert(PixelFormat::RGBA32);
                dest_band = converted.get();
            }
            const int64_t band_top = int64_t{band} * band_rows;
            const auto [first, last] = covered(band);
            // Where SOURCE's row for DEST's row y is in the buffer that holds it.
            const PixelBuffer& from = source_whole ? *source_whole : *source_band;
            const int sx = source_whole ? 0 : region.x;
            const int64_t sy_base = source_whole ? top : first;
            RunInBands(first, last, count, [&](int64_t first_row, int64_t last_row) {
                for (int64_t y = first_row; y < last_row; ++y) {
                    const int sy = static_cast<int>(y - sy_base),
                              dy = static_cast<int>(y - band_top);
                    if (args.engine) {
                        BlendRow(state, from, sx, sy, *dest_band, static_cast<int>(left), dy, count,
                                 args.strength);
                    } else {
                        BlendLayerRow(state, from, sx, sy, *dest_band, static_cast<int>(left), dy,
                                      count, args.strength);
                    }
                }
            });
            try {
                out->WriteRows(*dest_band, rows_of(band));
            } catch (const DataError&) {
                // Held back as a failure to start is; the images are still read and checked.
                out_failure = std::current_exception();
            }
        }
        if (dest_band) dest_rows.Release();
        source_rows.Release();
    }
    const std::exception_ptr source_failure = source_rows.Join();
    const std::exception_ptr dest_failure = dest_rows.Join();
    if (source_failure) std::rethrow_exception(source_failure);
    if (dest_failure) std::rethrow_exception(dest_failure);
    if (out_failure) std::rethrow_exception(out_failure);
    out->Finish();
}

}  // namespace tocklet::blend_tool
