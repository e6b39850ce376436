// WritePNG and ReadPNG on a 1024 by 1024 RGBA image in a memory stream, against libpng called
// directly on the same bytes with the same settings (level 9, no interlace, default filters;
// strip-16 and expand on reading, the same size bounds). Items are pixels. After the run the
// program prints the processor time of each codec direction over its direct libpng baseline.
#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"

namespace tocklet {
namespace {

constexpr int SIZE = 1024;
constexpr int LEVEL = 9;

// A picture-like image: smooth gradients with some texture and varying alpha, so the
// compressor and the filters have real work to do.
const std::shared_ptr<PixelBuffer>& Image() {
    // Built once, on first use: the library may call a benchmark function several times while it
    // settles the iteration count.
    static const std::shared_ptr<PixelBuffer> IMAGE = [] {
        auto p = PixelBuffer::Create(SIZE, SIZE, PixelFormat::RGBA32);
        uint32_t noise = 1;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                noise = noise * 1103515245u + 12345u;
                // One noisy bit, shared by red and green. The mask lets the sum wrap: at x = 1020
                // red is 255 + 0 or 255 + 1, so 255 or 0.
                const uint32_t n = (noise >> 16) & 1u;
                const uint32_t r = (static_cast<uint32_t>(x) / 4 + n) & 255u;
                const uint32_t g = (static_cast<uint32_t>(y) / 4 + n) & 255u;
                const uint32_t b = (static_cast<uint32_t>(x + y) / 8) & 255u;
                // Alpha stays within 192 to 255. For x = y = 500, 250000 >> 12 is 61, which gives
                // 194.
                const uint32_t a = 255u - ((static_cast<uint32_t>(x * y) >> 12) & 63u);
                p->SetPixel(x, y, a << 24 | r << 16 | g << 8 | b);
            }
        }
        return p;
    }();
    return IMAGE;
}

// Both reading benchmarks decode these same bytes, so they differ only in the decoder.
const std::vector<uint8_t>& Encoded() {
    static const std::vector<uint8_t> BYTES = [] {
        auto s = std::make_shared<MemoryStream>();
        WritePNG(s, Image(), LEVEL);
        return s->data();
    }();
    return BYTES;
}

// Direct libpng, with the plainest callbacks over a byte vector.
struct Cursor {
    const uint8_t* data;
    std::size_t size;
    // Never passes size, which keeps the unsigned size - pos in DirectRead from wrapping.
    std::size_t pos;
};

void DirectRead(png_structp png, png_bytep out, size_t n) {
    auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in DirectDecode, so the copy below runs
    // only when n bytes are left.
    if (n > c->size - c->pos) png_error(png, "short read");
    std::memcpy(out, c->data + c->pos, n);
    c->pos += n;
}

void DirectWrite(png_structp png, png_bytep in, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + n);
}

// Must exist although there is nothing to flush: given a null pointer, libpng installs its default
// flush, which takes the io pointer for a FILE*.
void DirectFlush(png_structp) {}

bool DirectEncode(std::vector<uint8_t>* out, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns 0 when set up and nonzero when libpng jumps back here on an error. png and info are
    // assigned before it and not changed until they are destroyed, so their values still hold
    // after the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, DirectWrite, DirectFlush);
    png_set_compression_level(png, LEVEL);
    png_set_IHDR(png, info, SIZE, SIZE, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng keeps only the row pointers, so the image must outlive the png_write_png call.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool DirectDecode(Cursor* in, png_uint_32* checksum) {
    if (png_sig_cmp(in->data, 0, 8) != 0) return false;
    // The signature has been checked by hand, so reading starts behind it; png_set_sig_bytes below
    // must name the same eight bytes, or libpng would look for them again.
    in->pos = 8;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The limits have to be in place before png_read_png, because they are applied while the
    // header and chunks are parsed.
    png_set_user_limits(png, PNG_MAX_WIDTH, PNG_MAX_HEIGHT);
    png_set_chunk_malloc_max(png, PNG_MAX_CHUNK_BYTES);
    png_set_sig_bytes(png, 8);
    png_set_read_fn(png, in, DirectRead);
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, nullptr);
    *checksum = png_get_rows(png, info)[SIZE / 2][SIZE / 2];
    // The decoded rows belong to png and info and go with them, so the result was taken first. It
    // is a single byte, number 512 of row 512, which is the red of pixel 128.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void BM_WritePNG(benchmark::State& state) {
    const auto& image = Image();
    for (auto _ : state) {
        // A new stream each time, so the growth of the output is timed here as it is for the
        // baseline's empty vector.
        auto s = std::make_shared<MemoryStream>();
        if (WritePNG(s, image, LEVEL) != 1) {
            state.SkipWithError("WritePNG failed");
            break;
        }
        benchmark::DoNotOptimize(s->data().data());
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void BM_WriteDirectLibpng(benchmark::State& state) {
    const auto& image = Image();
    // The row table is filled once, outside the timed loop; DirectEncode needs exactly SIZE
    // entries.
    std::vector<png_bytep> rows(SIZE);
    for (int y = 0; y < SIZE; ++y)
        rows[y] = image->Row(y);
    for (auto _ : state) {
        std::vector<uint8_t> out;
        if (!DirectEncode(&out, rows.data())) {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void BM_ReadPNG(benchmark::State& state) {
    const auto& bytes = Encoded();
    for (auto _ : state) {
        auto s = std::make_shared<MemoryStream>(bytes);
        auto p = ReadPNG(s);
        if (!p) {
            state.SkipWithError("ReadPNG failed");
            break;
        }
        benchmark::DoNotOptimize(p->data());
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void BM_ReadDirectLibpng(benchmark::State& state) {
    const auto& bytes = Encoded();
    for (auto _ : state) {
        // The codec reads from its own copy in a stream; the baseline gets a copy too.
        std::vector<uint8_t> copy(bytes);
        Cursor in{copy.data(), copy.size(), 0};
        png_uint_32 checksum = 0;
        if (!DirectDecode(&in, &checksum)) {
            state.SkipWithError("libpng failed");
            break;
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

BENCHMARK(BM_WritePNG)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteDirectLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadPNG)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadDirectLibpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Passes everything to the console and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean, which would
            // count the same runs twice; zero iterations would divide by zero.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // Processor time: these machines are shared, and waiting for a core is not the codec's.
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            // function_name leaves out suffixes such as the minimum time, so PrintRatios can look
            // up the plain name. Sum and count give repetitions equal weight: 0.30 and 0.34
            // seconds average 0.32.
            auto& t = times_[run.run_name.function_name];
            t.first += seconds;
            t.second += 1;
        }
    }
    void PrintRatios() const {
        // A benchmark that did not run, for instance because of a filter, yields 0, and the loop
        // below then leaves out its pair.
        auto mean = [this](const std::string& name) {
            auto it = times_.find(name);
            return it == times_.end() ? 0.0 : it->second.first / it->second.second;
        };
        for (auto [ours, direct] : {std::pair{"BM_WritePNG", "BM_WriteDirectLibpng"},
                                    std::pair{"BM_ReadPNG", "BM_ReadDirectLibpng"}}) {
            // Seconds per image. With a = 0.5 and b = 0.4 the line shows a ratio of 1.250, and 2.1
            // vs 2.6 megapixels per second; above 1 the codec is the slower one.
            const double a = mean(ours), b = mean(direct);
            if (a <= 0 || b <= 0) continue;
            std::printf("%s / %s: %.3f  (%.1f vs %.1f megapixels per second)\n", ours, direct,
                        a / b, SIZE * SIZE / a / 1e6, SIZE * SIZE / b / 1e6);
        }
    }

  private:
    std::map<std::string, std::pair<double, int>> times_;
};

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever the next check still finds is unknown
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    tocklet::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which is what fills the reporter's times.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
