// WritePNGParallel against WritePNG (libpng with its adaptive filters, on one thread) on one
// 2048 × 2048 RGBA picture-like image in a memory stream, at zlib levels 4 (tocklet-blend's
// default) and 6. Items are pixels; times are wall-clock times, since the point is the threads.
// After the run the program prints, per level, each thread count's time over WritePNG's and the
// file size over WritePNG's. Goal: files at most 1.01 times libpng's at the same level, and bytes
// that are the same on any number of threads (checked here too).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/codec/png_encoder.h"

namespace tocklet {
namespace {

constexpr int SIZE = 2048;

// Smooth shapes with a little grain in every channel and a soft alpha: a photograph's statistics
// more than a drawing's, so that the filters and the compressor have real work.
const std::shared_ptr<PixelBuffer>& Image() {
    static const std::shared_ptr<PixelBuffer> IMAGE = [] {
        auto p = PixelBuffer::Create(SIZE, SIZE, PixelFormat::RGBA32);
        uint32_t noise = 1;
        for (int y = 0; y < SIZE; ++y) {
            uint8_t* row = p->Row(y);
            for (int x = 0; x < SIZE; ++x) {
                const double u = x / 97.0, v = y / 131.0;
                const double base[4] = {
                    128 + 90 * std::sin(u) * std::cos(v), 128 + 80 * std::sin(u * 0.7 + v * 1.3),
                    128 + 100 * std::cos(u * 0.4 - v * 0.9), 200 + 55 * std::sin((x + y) / 400.0)};
                for (int c = 0; c < 4; ++c) {
                    noise = noise * 1103515245u + 12345u;
                    const int grain = static_cast<int>((noise >> 16) % 5) - 2;
                    row[4 * x + c] =
                        static_cast<uint8_t>(std::clamp(static_cast<int>(base[c]) + grain, 0, 255));
                }
            }
        }
        return p;
    }();
    return IMAGE;
}

std::map<std::string, std::size_t>& Sizes() {
    static std::map<std::string, std::size_t> sizes;
    return sizes;
}

std::string Key(int level, int threads) {
    return std::to_string(level) + "/" + std::to_string(threads);
}

void BM_WritePNG(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::size_t size = 0;
    for (auto _ : state) {
        auto s = std::make_shared<MemoryStream>();
        if (WritePNG(s, Image(), level) != 1) {
            state.SkipWithError("WritePNG failed");
            break;
        }
        size = s->data().size();
    }
    Sizes()[Key(level, -1)] = size;
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

void BM_WritePNGParallel(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        auto s = std::make_shared<MemoryStream>();
        if (WritePNGParallel(s, Image(), {.level = level, .threads = threads}) != 1) {
            state.SkipWithError("WritePNGParallel failed");
            break;
        }
        bytes = s->data();
    }
    static std::map<int, std::vector<uint8_t>> first;
    if (first.count(level) == 0) first[level] = bytes;
    if (bytes != first[level]) state.SkipWithError("the bytes depend on the thread count");
    Sizes()[Key(level, threads)] = bytes.size();
    state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
}

const int ALL = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(BM_WritePNG)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePNGParallel)
    ->ArgsProduct({{4, 6}, {1, 2, 4, ALL}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Passes everything to the console and keeps each benchmark's wall time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            times_[run.run_name.str()] =
                run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    void PrintRatios() const {
        for (const int level : {4, 6}) {
            const std::string base = "BM_WritePNG/" + std::to_string(level) + "/real_time";
            const auto b = times_.find(base);
            const std::size_t base_size = Sizes()[Key(level, -1)];
            if (b == times_.end() || base_size == 0) continue;
            for (const int threads : {1, 2, 4, ALL}) {
                const auto t = times_.find("BM_WritePNGParallel/" + std::to_string(level) + "/" +
                                           std::to_string(threads) + "/real_time");
                if (t == times_.end()) continue;
                std::printf(
                    "level %d, %2d threads: time / WritePNG's %.3f, size / WritePNG's %.4f\n",
                    level, threads, t->second / b->second,
                    static_cast<double>(Sizes()[Key(level, threads)]) / base_size);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    tocklet::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
