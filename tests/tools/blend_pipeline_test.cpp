// tocklet-blend decodes, blends and encodes in bands of rows at once: its files are still those of
// decoding both images whole, blending and encoding the result, and its failures those of a run
// that decodes everything before it writes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "codec/png_files.h"
#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/codec/png_encoder.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/stream.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

const fs::path SUITE_DIR = TOCKLET_PNGSUITE_DIR;

// Random pixels with runs of opaque, transparent and partly transparent alpha, so that layer
// compositing takes each of its paths.
std::shared_ptr<PixelBuffer> RandomImage(int width, int height, PixelFormat format, uint32_t seed) {
    auto image = PixelBuffer::Create(width, height, format);
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < height; ++y) {
        uint32_t alpha = 255;
        for (int x = 0; x < width; ++x) {
            if (next() % 32 == 0)
                alpha = next() % 3 == 0 ? 0 : next() % 2 == 0 ? 255 : next() >> 24;
            image->SetPixel(x, y, (next() & 0xFFFFFFu) | alpha << 24);
        }
    }
    return image;
}

// `image` as an interlaced (Adam7) 8-bit RGBA PNG.
std::string InterlacedPng(const PixelBuffer& image) {
    static constexpr int X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
    const int width = image.width(), height = image.height();
    std::vector<uint8_t> raw;
    for (int pass = 0; pass < 7; ++pass) {
        if (X0[pass] >= width) continue;  // a pass without columns has no rows either
        for (int y = Y0[pass]; y < height; y += DY[pass]) {
            raw.push_back(0);  // filter type None
            for (int x = X0[pass]; x < width; x += DX[pass]) {
                const uint32_t argb = image.GetPixel(x, y);
                raw.insert(raw.end(),
                           {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
            }
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 1);
    packed.resize(packed_size);
    std::vector<uint8_t> header;
    testing::AppendU32BE(header, static_cast<uint32_t>(width));
    testing::AppendU32BE(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 1});
    std::string png(std::begin(testing::PNG_SIGNATURE), std::end(testing::PNG_SIGNATURE));
    for (const auto& chunk : {testing::PngChunk("IHDR", header), testing::PngChunk("IDAT", packed),
                              testing::PngChunk("IEND", {})}) {
        png.append(chunk.begin(), chunk.end());
    }
    return png;
}

std::shared_ptr<PixelBuffer> Decode(const fs::path& path) {
    auto stream = OpenStream(path.string(), StreamMode::Read);
    return stream ? ReadPNG(stream) : nullptr;
}

// How one run blends.
struct Blend {
    std::string mode = "normal";
    int strength = 255;
    int flags = -1;
    bool engine = false;
    int at_x = 0, at_y = 0;
    int level = 4;

    // The tool's options for it.
    std::string Options() const {
        return " --strength " + std::to_string(strength) + " --flags " + std::to_string(flags) +
               (engine ? " --engine" : "") + " --at " + std::to_string(at_x) + "," +
               std::to_string(at_y) + " --level " + std::to_string(level);
    }
};

// The file of the whole-image way: both images decoded whole, DEST in RGBA 32, every row that
// SOURCE covers blended, then the result encoded at once.
std::string WholeImageFile(const fs::path& source_path, const fs::path& dest_path, const Blend& b) {
    const auto source = Decode(source_path);
    const auto decoded = Decode(dest_path);
    if (!source || !decoded) return "";
    const auto dest = decoded->Convert(PixelFormat::RGBA32);
    const BlendState state(FindBlendMode(b.mode)->function, b.flags);
    const int left = std::max(0, b.at_x), right = std::min(dest->width(), b.at_x + source->width());
    for (int y = std::max(0, b.at_y); y < std::min(dest->height(), b.at_y + source->height());
         ++y) {
        if (right <= left) break;
        if (b.engine) {
            BlendRow(state, *source, left - b.at_x, y - b.at_y, *dest, left, y, right - left,
                     b.strength);
        } else {
            BlendLayerRow(state, *source, left - b.at_x, y - b.at_y, *dest, left, y, right - left,
                          b.strength);
        }
    }
    auto out = std::make_shared<MemoryStream>();
    if (!WritePNGParallel(out, dest, {.level = b.level})) return "";
    return std::string(out->data().begin(), out->data().end());
}

class BlendPipelineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tocklet_pipeline_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    ToolRun Tool(const std::string& args) const {
        return RunCommand("cd '" + dir_.string() + "' && '" + TOCKLET_BLEND_TOOL + "' " + args,
                          dir_);
    }

    // Runs the tool on `source` over `dest` into OUT and expects the whole-image file.
    void ExpectWholeImageFile(const fs::path& source, const fs::path& dest, const Blend& b) {
        const ToolRun r = Tool(b.mode + " '" + source.string() + "' '" + dest.string() +
                               "' out.png" + b.Options());
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string want = WholeImageFile(source, dest, b);
        ASSERT_FALSE(want.empty());
        EXPECT_TRUE(Slurp(Path("out.png")) == want) << "the file differs";
    }

    fs::path dir_;
};

// Images of several bands in every format the encoder writes, and an interlaced one (decoded
// whole before its first row is done), each as SOURCE and as DEST, placed anywhere: over the
// top, below the bottom, past the left and right edges, not at all.
TEST_F(BlendPipelineTest, FilesAreThoseOfBlendingWholeImages) {
    constexpr int WIDTH = 1000, HEIGHT = 700;
    ASSERT_TRUE(
        SavePNGFile(Path("rgba.png"), RandomImage(WIDTH, HEIGHT, PixelFormat::RGBA32, 1), 1));
    ASSERT_TRUE(SavePNGFile(Path("rgb.png"), RandomImage(WIDTH, HEIGHT, PixelFormat::RGB24, 2), 1));
    ASSERT_TRUE(
        SavePNGFile(Path("grey.png"), RandomImage(WIDTH, HEIGHT, PixelFormat::Grey8, 3), 1));
    Put(dir_ / "interlaced.png",
        InterlacedPng(*RandomImage(WIDTH, HEIGHT, PixelFormat::RGBA32, 4)));
    ASSERT_TRUE(SavePNGFile(Path("tall.png"), RandomImage(300, 2500, PixelFormat::RGBA32, 5), 1));
    ASSERT_TRUE(SavePNGFile(Path("wide.png"), RandomImage(2100, 90, PixelFormat::RGBA32, 6), 1));
    const struct {
        const char *source, *dest;
        Blend blend;
    } cases[] = {
        {"rgba.png", "rgb.png", {}},
        {"rgb.png", "rgba.png", {.mode = "multiply", .strength = 200, .level = 1}},
        {"grey.png", "rgba.png", {.mode = "soft-light", .flags = 13}},
        {"rgba.png", "grey.png", {.mode = "screen", .strength = 300, .engine = true}},
        {"interlaced.png", "rgba.png", {.mode = "overlay", .at_x = -7, .at_y = 260}},
        {"rgba.png", "interlaced.png", {.mode = "difference", .at_x = 11, .at_y = -333}},
        {"tall.png", "rgba.png", {.at_x = 650, .at_y = -900}},
        {"tall.png", "rgba.png", {.mode = "darken", .at_x = -100, .at_y = 500, .level = 6}},
        {"wide.png", "rgba.png", {.mode = "lighten", .at_x = -600, .at_y = 611}},
        {"rgba.png", "tall.png", {.engine = true, .at_x = -350, .at_y = 1700}},
        {"tall.png", "rgba.png", {.at_x = 0, .at_y = 700}},  // SOURCE lands nowhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " over " + c.dest + c.blend.Options());
        ExpectWholeImageFile(dir_ / c.source, dir_ / c.dest, c.blend);
    }
}

// Every valid conformance image (palettes, grey with alpha, 16-bit samples, low bit depths,
// transparency chunks, interlaced), as SOURCE and DEST of one run, shifted so that each image
// lands on part of itself.
TEST_F(BlendPipelineTest, ConformanceImagesGiveTheFilesOfBlendingWholeImages) {
    std::error_code ec;
    if (!fs::is_directory(SUITE_DIR, ec)) {
        const std::string why = "PNG conformance images not found in " + SUITE_DIR.string();
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string_view(ci) == "true")
            FAIL() << "CI=true requires them: " << why;
        GTEST_SKIP() << why;
    }
    std::set<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SUITE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && !name.starts_with("x"))
            files.insert(entry.path());
    }
    ASSERT_GT(files.size(), 100u);
    int i = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Blend b{
            .mode = i % 2 ? "hard-light" : "normal", .at_x = 3 - i % 7, .at_y = i % 5 - 2};
        ++i;
        if (!Decode(file)) continue;  // a valid file that holds no pixel format
        ExpectWholeImageFile(file, file, b);
    }
}

// The failures of a run that decodes both images before it writes: SOURCE's when both images
// are damaged, wherever each one breaks off; DEST's before OUT's; SOURCE's even where it breaks
// off below the part that lands. OUT is left as it was, with nothing beside it, and a device
// given as OUT gets nothing.
TEST_F(BlendPipelineTest, FailsAsAWholeImageRunFails) {
    ASSERT_TRUE(SavePNGFile(Path("a.png"), RandomImage(1000, 700, PixelFormat::RGBA32, 7), 1));
    const std::string a = Slurp(Path("a.png"));
    Put(dir_ / "early.png", a.substr(0, a.size() / 5));
    Put(dir_ / "late.png", a.substr(0, a.size() * 4 / 5));
    const std::string cut =
        "is not a readable PNG image (Error reading from stream: it ends inside "
        "its image data)";
    const struct {
        const char* args;
        std::string message;
    } cases[] = {
        {"early.png late.png out.png", "early.png " + cut},
        {"late.png early.png out.png", "late.png " + cut},
        {"a.png early.png out.png", "early.png " + cut},
        {"late.png a.png out.png --at 0,600", "late.png " + cut},
        {"a.png late.png missing/out.png", "late.png " + cut},
        {"late.png a.png missing/out.png --at 0,-650", "late.png " + cut},
        {"a.png a.png missing/out.png", "cannot write missing/out.png: No such file or directory"},
    };
    Put(dir_ / "out.png", "earlier");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(std::string("normal ") + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tocklet-blend: " + c.message + "\n");
        EXPECT_EQ(Slurp(Path("out.png")), "earlier");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"a.png", "early.png", "late.png", "out.png",
                                                "stderr", "stdout"}));
    }
    // A path that is written directly, not through a temporary (here standard output by its
    // device's name), gets nothing either: the image is encoded in memory until both are read.
    const ToolRun direct = Tool("normal a.png late.png /dev/stdout");
    EXPECT_EQ(direct.status, 1);
    EXPECT_EQ(direct.out, "");
    EXPECT_EQ(direct.err, "tocklet-blend: late.png " + cut + "\n");
}

}  // namespace
}  // namespace tocklet
