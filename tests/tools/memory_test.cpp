// What a run costs in memory, measured as the peak resident size of the real tool: a tiny image
// in a compact form costs no more than the same image stored as RGBA.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "codec/png_files.h"
#include "test_files.h"

extern char** environ;

namespace tocklet {
namespace {

namespace fs = std::filesystem;
using testing::PngChunk;
using testing::Put;
using testing::Slurp;

// A PNG of `height` copies of `row` (its samples, without the filter byte), deflated a row at a
// time so that a 10000 × 10000 image costs its maker one row; `extra` chunks go before IDAT.
std::string RepeatedRowPng(uint32_t width, uint32_t height, int bit_depth, int colour_type,
                           const std::vector<uint8_t>& row,
                           const std::vector<std::vector<uint8_t>>& extra = {}) {
    std::vector<uint8_t> filtered(1, 0);  // filter type None
    filtered.insert(filtered.end(), row.begin(), row.end());
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> packed;
    uint8_t out[1 << 16];
    const auto pump = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            packed.insert(packed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    for (uint32_t y = 0; y < height; ++y) {
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    std::vector<uint8_t> ihdr;
    testing::AppendU32BE(ihdr, width);
    testing::AppendU32BE(ihdr, height);
    ihdr.insert(ihdr.end(),
                {static_cast<uint8_t>(bit_depth), static_cast<uint8_t>(colour_type), 0, 0, 0});
    std::vector<std::vector<uint8_t>> chunks = {PngChunk("IHDR", ihdr)};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back(PngChunk("IDAT", packed));
    chunks.push_back(PngChunk("IEND", {}));
    std::string png(std::begin(testing::PNG_SIGNATURE), std::end(testing::PNG_SIGNATURE));
    for (const auto& chunk : chunks)
        png.append(chunk.begin(), chunk.end());
    return png;
}

struct MeasuredRun {
    int status = -1;   // the exit status, -1 when it did not exit
    long peak_kb = 0;  // the peak resident size, in KiB
};

// Runs `args` (the program first) with its output to /dev/null and reports its exit status and
// its own peak resident size.
MeasuredRun RunMeasured(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    MeasuredRun run;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage = {};
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peak_kb = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&files);
    return run;
}

// A 12 KB one-bit palette image of 10000 × 10000 as DEST costs what an RGBA DEST of the same
// pixels costs (it decodes straight into the RGBA buffer the composite writes, not into RGB first
// and then converted with both held), and the output is the same, byte for byte.
TEST(MemoryTest, APaletteDestCostsWhatAnRgbaDestCosts) {
    const fs::path dir =
        fs::temp_directory_path() / ("tocklet_memory_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr uint32_t SIDE = 10000;
    // Every index 0, which the palette makes opaque dark red; the RGBA image holds that colour.
    const std::string palette = RepeatedRowPng(SIDE, SIDE, 1, 3, std::vector<uint8_t>(SIDE / 8, 0),
                                               {PngChunk("PLTE", {128, 0, 0, 9, 9, 9})});
    ASSERT_LT(palette.size(), 16000u);
    std::vector<uint8_t> red_row;
    for (uint32_t x = 0; x < SIDE; ++x)
        red_row.insert(red_row.end(), {128, 0, 0, 255});
    Put(dir / "palette.png", palette);
    Put(dir / "rgba.png", RepeatedRowPng(SIDE, SIDE, 8, 6, red_row));
    // A SOURCE of one half-transparent pixel at the corner, so that the composite touches DEST.
    Put(dir / "dot.png", RepeatedRowPng(1, 1, 8, 6, {0, 200, 0, 128}));

    const auto blend = [&](const std::string& dest) {
        return RunMeasured({TOCKLET_BLEND_TOOL, "normal", (dir / "dot.png").string(),
                            (dir / (dest + ".png")).string(),
                            (dir / ("out-" + dest + ".png")).string(), "--at", "0,0", "--level",
                            "1"});
    };
    const MeasuredRun rgba = blend("rgba"), indexed = blend("palette");
    ASSERT_EQ(rgba.status, 0);
    ASSERT_EQ(indexed.status, 0);
    std::cout << "peak resident size: RGBA DEST " << rgba.peak_kb / 1024 << " MiB, palette DEST "
              << indexed.peak_kb / 1024 << " MiB\n";
    EXPECT_LE(indexed.peak_kb, rgba.peak_kb * 11 / 10);
    const std::string out = Slurp(dir / "out-rgba.png");
    EXPECT_FALSE(out.empty());
    EXPECT_TRUE(Slurp(dir / "out-palette.png") == out) << "the outputs differ";
    fs::remove_all(dir);
}

// DEST is read, blended and encoded a band of rows at a time: a 10000 × 10000 RGBA DEST (381 MiB
// of pixels) costs less than one copy of its pixels, where holding it whole would cost more.
TEST(MemoryTest, ADestIsStreamedNotHeldWhole) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed bands in its quarantine, which counts as held";
#endif
    const fs::path dir =
        fs::temp_directory_path() / ("tocklet_memory_stream_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr uint32_t SIDE = 10000;
    std::vector<uint8_t> row;
    for (uint32_t x = 0; x < SIDE; ++x)
        row.insert(row.end(), {static_cast<uint8_t>(x), 40, 90, static_cast<uint8_t>(x * 7)});
    Put(dir / "dest.png", RepeatedRowPng(SIDE, SIDE, 8, 6, row));
    Put(dir / "dot.png", RepeatedRowPng(1, 1, 8, 6, {0, 200, 0, 128}));
    const MeasuredRun run = RunMeasured({TOCKLET_BLEND_TOOL, "normal", (dir / "dot.png").string(),
                                         (dir / "dest.png").string(), (dir / "out.png").string(),
                                         "--at", "5000,5000", "--level", "1"});
    ASSERT_EQ(run.status, 0);
    std::cout << "peak resident size: " << run.peak_kb / 1024 << " MiB\n";
    EXPECT_LT(run.peak_kb, long{SIDE} * SIDE * 4 / 1024);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tocklet
