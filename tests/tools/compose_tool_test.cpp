// Runs the built tocklet-blend compose on stacks made here: each stack against the same layers
// done as chained pairwise calls, byte for byte, and every usage and data error as one line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_tool.h"
#include "tocklet/codec/image_file.h"
#include "tocklet/codec/png.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/compose.h"
#include "tocklet/colour/linear_blend.h"
#include "tocklet/platform/stream.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::Put;
using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

class ComposeToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tocklet_compose_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "stack");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    ToolRun Tool(const std::string& args) const {
        return RunCommand("cd '" + dir_.string() + "' && '" + TOCKLET_BLEND_TOOL + "' " + args,
                          dir_);
    }

    uint32_t Next() { return seed_ = seed_ * 1664525u + 1013904223u; }
    int Below(int n) { return static_cast<int>((Next() >> 8) % static_cast<uint32_t>(n)); }

    std::shared_ptr<PixelBuffer> Noise(const std::string& name, int width, int height,
                                       PixelFormat format) {
        auto image = PixelBuffer::Create(width, height, format);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->SetPixel(x, y, Next());
        EXPECT_TRUE(SavePNGFile(Path(name), image, 1));
        return image;
    }

    fs::path dir_;
    uint32_t seed_ = 5;
};

// Random stacks (sizes, formats, modes by any of their names, opacities in both spellings,
// flags, gravities, offsets, tiles, masks, --engine, on the command line or in a layers file)
// against the pairwise tool run once per layer on what the layer amounts to: the tile spread over
// DEST's size and the mask applied to the layer's alpha, made here. The last stack is large
// enough for its PNG to be encoded in several bands of rows.
TEST_F(ComposeToolTest, StacksEqualChainedPairwiseCalls) {
    const PixelFormat formats[] = {PixelFormat::RGBA32, PixelFormat::RGB24, PixelFormat::Grey8};
    const auto names = BlendModeNames();
    for (int trial = 0; trial < 9; ++trial) {
        const bool large = trial == 8;
        const int width = large ? 1200 : 8 + Below(40), height = large ? 900 : 8 + Below(30);
        const bool engine = trial % 3 == 2, from_file = trial % 2 == 1;
        Noise("dest.png", width, height, formats[trial % 3]);
        fs::copy_file(Path("dest.png"), Path("chain.png"), fs::copy_options::overwrite_existing);
        std::string stack = "compose dest.png out.png" + std::string(engine ? " --engine" : "");
        std::string file;
        const int count = 1 + Below(4);
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            const int w = 1 + Below(width + 6), h = 1 + Below(height + 6);
            const auto pixels = Noise("stack/l" + n + ".png", w, h, formats[Below(3)]);
            const std::string mode(names[Below(static_cast<int>(names.size()))].name);
            const int percent = Below(101);
            const bool as_fraction = Below(2);
            const int strength = static_cast<int>(std::lround(255 * percent / 100.0));
            const int flags = Below(3) ? -1 : Below(16);
            const auto gravity = static_cast<Gravity>(Below(9));
            const int x = Below(width) - width / 3, y = Below(height) - height / 3;
            const bool tile = Below(4) == 0, masked = Below(3) == 0;
            std::string words =
                "stack/l" + n + ".png --mode " + mode + " --opacity " +
                (as_fraction ? std::to_string(percent / 100.0) : std::to_string(percent) + "%") +
                " --flags " + std::to_string(flags) + " --gravity " +
                std::string(GravityNames()[static_cast<int>(gravity)]) + " --at " +
                std::to_string(x) + "," + std::to_string(y) + (tile ? " --tile" : "");
            std::shared_ptr<PixelBuffer> layer = pixels;
            if (masked) {
                words += " --mask stack/m" + n + ".png";
                layer = ApplyMask(*pixels, *Noise("stack/m" + n + ".png", w, h, formats[Below(3)]));
            }
            // The pairwise equivalent: SOURCE at the placed origin, or the tile spread over all
            // of DEST from it.
            LayerOrigin at = PlaceLayer(gravity, x, y, w, h, width, height);
            if (tile) {
                auto spread = PixelBuffer::Create(width, height, PixelFormat::RGBA32);
                for (int dy = 0; dy < height; ++dy)
                    for (int dx = 0; dx < width; ++dx)
                        spread->SetPixel(
                            dx, dy,
                            layer->GetPixel(static_cast<int>(((dx - at.x) % w + w) % w),
                                            static_cast<int>(((dy - at.y) % h + h) % h)));
                layer = spread;
                at = {0, 0};
            }
            ASSERT_TRUE(SavePNGFile(Path("pair.png"), layer, 1));
            const ToolRun pair = Tool("'" + mode + "' pair.png chain.png chain.png --strength " +
                                      std::to_string(strength) + " --flags " +
                                      std::to_string(flags) + " --at " + std::to_string(at.x) +
                                      "," + std::to_string(at.y) + (engine ? " --engine" : ""));
            ASSERT_EQ(pair.status, 0) << pair.err;
            if (from_file) {
                // Paths in a layers file are relative to its folder.
                std::string relative = words;
                for (std::size_t p; (p = relative.find("stack/")) != std::string::npos;)
                    relative.erase(p, 6);
                file += "# layer " + n + "\n\n" + relative + "\n";
            } else {
                stack += " --layer " + words;
            }
        }
        if (from_file) {
            Put(dir_ / "stack" / "layers.txt", file);
            stack += " --layers stack/layers.txt";
        }
        SCOPED_TRACE(stack);
        const ToolRun run = Tool(stack);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(Slurp(Path("out.png")) == Slurp(Path("chain.png")));
    }
}

// The example of the manual: a JPEG photo, a logo 16 pixels in from its bottom-right corner at
// 60 %, then a frame multiplied over everything, written as WebP: the same bytes as the two
// pairwise calls on the photo's pixels, their result written as WebP with the same settings.
TEST_F(ComposeToolTest, WatermarkAndFrameEqualTwoPairwiseCalls) {
    ImageWriteOptions jpeg;
    jpeg.format = ImageFormat::JPEG;
    ASSERT_TRUE(
        WriteImageFile(Path("photo.jpg"), Noise("photo.png", 64, 48, PixelFormat::RGB24), jpeg));
    ASSERT_TRUE(SavePNGFile(Path("photo.png"), ReadImageFile(Path("photo.jpg")), 1));
    Noise("logo.png", 20, 10, PixelFormat::RGBA32);
    Noise("frame.png", 64, 48, PixelFormat::RGBA32);
    ASSERT_EQ(Tool("normal logo.png photo.png step.png --strength 153 --at 28,22").status, 0);
    ASSERT_EQ(Tool("multiply frame.png step.png want.png").status, 0);
    ImageWriteOptions webp;
    webp.format = ImageFormat::WebP;
    ASSERT_TRUE(WriteImageFile(Path("want.webp"), ReadImageFile(Path("want.png")), webp));
    const ToolRun run = Tool(
        "compose photo.jpg out.webp --layer logo.png --gravity south-east "
        "--at 16,16 --opacity 60% --layer frame.png --mode multiply");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Slurp(Path("out.webp")), Slurp(Path("want.webp")));
}

// Every input in any format, OUT in each: the chain's pixels, exactly for PNG and lossless WebP,
// encoded as the library encodes them for JPEG (over the background) and lossy WebP.
TEST_F(ComposeToolTest, InputsAndOutputInEveryFormat) {
    ImageWriteOptions jpeg, lossless;
    jpeg.format = ImageFormat::JPEG;
    lossless.format = ImageFormat::WebP;
    lossless.lossless = true;
    const auto dest = Noise("dest.png", 30, 20, PixelFormat::RGBA32);
    ASSERT_TRUE(WriteImageFile(Path("dest.webp"), dest, lossless));
    ASSERT_TRUE(WriteImageFile(Path("layer.jpg"), Noise("l.png", 12, 9, PixelFormat::RGB24), jpeg));
    ASSERT_TRUE(SavePNGFile(Path("layer.png"), ReadImageFile(Path("layer.jpg")), 1));
    ASSERT_TRUE(
        WriteImageFile(Path("mask.webp"), Noise("m.png", 12, 9, PixelFormat::RGB24), lossless));
    ASSERT_TRUE(SavePNGFile(
        Path("masked.png"),
        ApplyMask(*ReadImageFile(Path("layer.png")), *ReadImageFile(Path("mask.webp"))), 1));
    ASSERT_EQ(Tool("screen masked.png dest.png want.png --at 9,11").status, 0);
    const auto want = ReadImageFile(Path("want.png"));
    const struct {
        const char* out;
        const char* options;
        ImageWriteOptions written;
    } cases[] = {
        {"out.png", "", {}},
        {"out.webp", "--lossless", lossless},
        {"out.jpg",
         "--quality 70 --background 203040",
         {ImageFormat::JPEG, 6, 70, false, 0xFF203040u}},
        {"out", "--format webp --quality 30", {ImageFormat::WebP, 6, 30, false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const ToolRun run = Tool(std::string("compose dest.webp ") + c.out + " " + c.options +
                                 " --layer layer.jpg --mode screen --gravity south --at 0,0 "
                                 "--mask mask.webp");
        ASSERT_EQ(run.status, 0) << run.err;
        const auto got = ReadImageFile(Path(c.out));
        ASSERT_NE(got, nullptr);
        if (c.written.format == ImageFormat::PNG || c.written.lossless) {
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(got->GetPixel(x, y), want->GetPixel(x, y)) << x << "," << y;
        } else {
            ASSERT_TRUE(WriteImageFile(Path("want.enc"), want, c.written));
            EXPECT_EQ(Slurp(Path(c.out)), Slurp(Path("want.enc")));
        }
    }
}

TEST_F(ComposeToolTest, ErrorsAreOneLineWithTheirStatus) {
    Noise("a.png", 4, 4, PixelFormat::RGBA32);
    Noise("m.png", 3, 4, PixelFormat::Grey8);
    Put(dir_ / "bad.txt", "a.png --mode 'multiply\n");
    Put(dir_ / "empty.txt", "# nothing\n");
    Put(dir_ / "notpng.png", "plain text, not an image\n");
    ImageWriteOptions jpeg, webp;
    jpeg.format = ImageFormat::JPEG;
    webp.format = ImageFormat::WebP;
    ASSERT_TRUE(WriteImageFile(Path("a.jpg"), ReadImageFile(Path("a.png")), jpeg));
    ASSERT_TRUE(WriteImageFile(Path("a.webp"), ReadImageFile(Path("a.png")), webp));
    std::string cut = Slurp(Path("a.jpg"));
    Put(dir_ / "cut.jpg", cut.substr(0, cut.size() - 20));
    cut = Slurp(Path("a.webp"));
    Put(dir_ / "cut.webp", cut.substr(0, cut.size() - 10));
    cut = Slurp(Path("a.png"));
    Put(dir_ / "cuthead.png", cut.substr(0, 20));
    Put(dir_ / "cutdata.png", cut.substr(0, cut.size() - 16));
    const struct {
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"compose a.png o.png --mode multiply --layer a.png", 2,
         "--mode belongs to a layer: put it after --layer SOURCE"},
        {"compose a.png o.png --layer a.png --gravity up", 2,
         "layer 1: unknown gravity 'up'; it is one of north-west, north, north-east, west, "
         "centre, east, south-west, south or south-east"},
        {"compose a.png o.png --layer a.png --layer a.png --opacity 150%", 2,
         "layer 2: --opacity needs 0% to 100% or 0 to 1, not '150%'"},
        {"compose a.png o.png --layer a.png --opacity half", 2,
         "layer 1: --opacity needs 0% to 100% or 0 to 1, not 'half'"},
        {"compose a.png o.png --layer a.png --opacity -0.1", 2,
         "layer 1: --opacity needs 0% to 100% or 0 to 1, not '-0.1'"},
        {"compose a.png o.png --layer a.png --mode mutliply", 2, nullptr},
        {"compose a.png o.png --layer a.png --flags 16", 2,
         "layer 1: --flags must be -1 or 0 to 15, not 16"},
        {"compose a.png o.png --layer", 2, nullptr},
        {"compose a.png o.png --layer=", 2, "layer 1: the layer's SOURCE is empty"},
        {"compose a.png o.png --layer a.png --opacity 0x0.8", 2,
         "layer 1: --opacity needs 0% to 100% or 0 to 1, not '0x0.8'"},
        {"compose a.png o.png --layer a.png --opacity ' 0.5'", 2,
         "layer 1: --opacity needs 0% to 100% or 0 to 1, not ' 0.5'"},
        {"compose a.png o.png", 2, "compose needs at least one --layer SOURCE (or --layers FILE)"},
        {"compose a.png o.png --layer a.png --mask m.png", 2,
         "layer 1: the mask m.png is 3 \u00d7 4, not the size of a.png (4 \u00d7 4)"},
        {"compose a.png o.png --layers bad.txt", 2, "bad.txt line 1: unclosed quote"},
        {"compose a.png o.png --layers empty.txt", 2, "empty.txt holds no layers"},
        {"compose - o.png --layer - < a.png", 2, "only one input can be - (standard input)"},
        {"compose a.png o.png --layer missing.png", 1, nullptr},
        {"compose a.png o.png --layer notpng.png", 1,
         "notpng.png is not a PNG, JPEG or WebP image"},
        {"compose cuthead.png o.png --layer a.png", 1,
         "cuthead.png is not a readable PNG image (Error reading from stream: it ends before its "
         "image data)"},
        {"compose a.png o.png --layer cutdata.png", 1,
         "cutdata.png is not a readable PNG image (Error reading from stream: it ends inside its "
         "image data)"},
        {"compose cut.jpg o.png --layer a.png", 1,
         "cut.jpg: invalid JPEG data (JPEG data ends early)"},
        {"compose a.png o.png --layer cut.webp", 1,
         "cut.webp: invalid WebP data (data ends early)"},
        {"compose a.png o.png --layer a.png --format jpg", 2,
         "--format jpg does not match the name o.png"},
        {"compose a.png o.png --format tiff --layer a.png", 2,
         "--format needs png, jpeg or webp, not 'tiff'"},
        {"compose a.png o.jpg --layer a.png --lossless", 2,
         "--lossless is for WebP output, and OUT is jpeg"},
        {"compose a.png o.png --layer a.png --quality 50", 2,
         "--quality is for JPEG and WebP output, and OUT is png"},
        {"compose a.png o.webp --layer a.png --quality 101", 2,
         "--quality must be 0 to 100, not 101"},
        {"compose a.png o.jpg --layer a.png --quality 0", 2,
         "--quality must be 1 to 100 for JPEG, not 0"},
        {"compose a.png o.jpg --layer a.png --background grey", 2,
         "--background needs RRGGBB (six hex digits, # allowed), white or black, not 'grey'"},
        {"compose a.png o.jpg --layer a.png --level 3", 2,
         "--level is for PNG output, and OUT is jpeg"},
        {"compose a.png missing/o.jpg --layer a.png", 1,
         "cannot write missing/o.jpg: No such file or directory"},
        {"compose a.png o.png --layers missing.txt", 1, nullptr},
        {"compose a.png o.png --layer a.png --max-pixels 15", 1,
         "a.png is 4 \u00d7 4 (16 pixels), over the limit of 15 pixels (--max-pixels)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status);
        ASSERT_TRUE(run.err.starts_with("tocklet-blend compose: ")) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        if (c.line) {
            EXPECT_EQ(run.err, "tocklet-blend compose: " + std::string(c.line) + "\n");
        }
        for (const char* out : {"o.png", "o.jpg", "o.webp"})
            EXPECT_FALSE(fs::exists(Path(out)));
    }
}

// --linear blends every layer in linear light, after the stack's options or before them.
// A layer that breaks off late fails the run after most of OUT is encoded: a device given as OUT
// (here standard output by its device's name) gets nothing, as a file gets nothing, because such
// an OUT is written only once every row is done.
TEST_F(ComposeToolTest, ADeviceGetsNothingWhenALayerBreaksOffLate) {
    // Tall and cheap to store (each row repeats a few pixels of its own), so that the run is
    // many bands of rows deep when the layer breaks off, more than the rows in flight.
    auto image = PixelBuffer::Create(300, 16000, PixelFormat::RGBA32);
    for (int y = 0; y < image->height(); ++y) {
        uint32_t row[8];
        for (uint32_t& pixel : row)
            pixel = Next();
        for (int x = 0; x < image->width(); ++x)
            image->SetPixel(x, y, row[x % 8]);
    }
    ASSERT_TRUE(SavePNGFile(Path("big.png"), image, 1));
    const std::string big = Slurp(Path("big.png"));
    Put(dir_ / "late.png", big.substr(0, big.size() * 9 / 10));
    const std::string message =
        "tocklet-blend compose: late.png is not a readable PNG image (Error reading from stream: "
        "it ends inside its image data)\n";
    for (const char* args : {"compose big.png /dev/stdout --layer late.png",
                             "compose late.png /dev/stdout --layer big.png"}) {
        SCOPED_TRACE(args);
        const ToolRun run = Tool(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.size(), 0u);
        EXPECT_EQ(run.err, message);
    }
    const ToolRun whole = Tool("compose big.png /dev/stdout --layer big.png");
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ComposeToolTest, LinearBlendsInLinearLight) {
    // Grey 128 multiplied by itself is 64 on sRGB values, but 0.2158² = 0.0466 in linear light,
    // which is sRGB 61; grey 200 at 80 % over grey 40 is 169 on sRGB values, 182 in linear light.
    const auto grey = [&](const std::string& name, uint32_t level) {
        auto image = PixelBuffer::Create(3, 2, PixelFormat::RGBA32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                image->SetPixel(x, y, 0xFF000000u | level * 0x010101u);
        ASSERT_TRUE(SavePNGFile(Path(name), image, 1));
    };
    grey("g128.png", 128);
    grey("g200.png", 200);
    grey("g40.png", 40);
    const struct {
        const char* args;
        uint32_t want;
    } cases[] = {
        {"compose g128.png o.png --layer g128.png --mode w3c-multiply --linear", 61},
        {"compose --linear g40.png o.png --layer g200.png --opacity 80%", 182},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = Tool(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto out = ReadImageFile(Path("o.png"));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetPixel(2, 1), 0xFF000000u | c.want * 0x010101u)
            << std::hex << out->GetPixel(2, 1);
    }
    Noise("s.png", 9, 7, PixelFormat::RGBA32);
    Noise("d.png", 9, 7, PixelFormat::RGBA32);
    const ToolRun refused = Tool("compose d.png o2.png --linear --layer s.png --mode hardlight");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "tocklet-blend compose: layer 1: --linear takes Normal and the standard modes "
              "(W3CNormal to W3CLuminosity), not HardLight\n");
}

// The gallery's cells, found by its layout (cells of equal size in rows of --columns, each image
// centred 4 pixels below its cell's top), hold the pairwise tool's result for their mode, in the
// order of --list, with a label under each.
TEST_F(ComposeToolTest, GalleryCellsHoldThePairwiseResults) {
    Noise("s.png", 5, 4, PixelFormat::RGBA32);
    Noise("d.png", 5, 4, PixelFormat::RGB24);
    const ToolRun run = Tool("gallery s.png d.png g.png --columns 9");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = ReadImageFile(Path("g.png"));
    ASSERT_NE(sheet, nullptr);
    const auto modes = BlendModes();
    const int rows = static_cast<int>((modes.size() + 8) / 9);
    ASSERT_EQ(sheet->width() % 9, 0);
    ASSERT_EQ(sheet->height() % rows, 0);
    const int cell_w = sheet->width() / 9, cell_h = sheet->height() / rows;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE(modes[i].name);
        const int left = static_cast<int>(i % 9) * cell_w, top = static_cast<int>(i / 9) * cell_h;
        const int x0 = left + (cell_w - 5) / 2, y0 = top + 4;
        bool labelled = false;
        for (int y = y0 + 4; y < top + cell_h; ++y)
            for (int x = left; x < left + cell_w; ++x)
                labelled = labelled || sheet->GetPixel(x, y) != 0xFFFFFFFFu;
        EXPECT_TRUE(labelled);
        if (i % 4 != 0 && i + 1 != modes.size()) continue;
        ASSERT_EQ(Tool(std::string(modes[i].name) + " s.png d.png pair.png").status, 0);
        const auto pair = ReadImageFile(Path("pair.png"));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(sheet->GetPixel(x0 + x, y0 + y), pair->GetPixel(x, y)) << x << "," << y;
    }
}

// --cell scales both images by nearest neighbour, the longer side to N: a 4 × 2 opaque source
// at --cell 8 is 8 × 4, each pixel doubled, and Normal's cell is that source.
TEST_F(ComposeToolTest, GalleryCellScalesByNearestNeighbour) {
    auto source = PixelBuffer::Create(4, 2, PixelFormat::RGB24);
    for (int i = 0; i < 8; ++i)
        source->SetPixel(i % 4, i / 4, 0xFF000000u | (0x1F3F5Fu * (i + 1)));
    ASSERT_TRUE(SavePNGFile(Path("s.png"), source, 1));
    Noise("d.png", 4, 2, PixelFormat::RGBA32);
    const ToolRun run = Tool("gallery s.png d.png g.png --cell 8 --columns 1");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sheet = ReadImageFile(Path("g.png"));
    ASSERT_NE(sheet, nullptr);
    const int x0 = (sheet->width() - 8) / 2;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(sheet->GetPixel(x0 + x, 4 + y), source->GetPixel(x / 2, y / 2))
                << x << "," << y;
    const struct {
        const char* args;
        int status;
        const char* line;
    } errors[] = {
        {"gallery s.png g.png out.png", 2, nullptr},
        {"gallery s.png d.png out.png --cell 0", 2, "--cell must be 1 to 4096, not 0"},
        {"gallery s.png missing.png out.png", 1, nullptr},
    };
    Noise("g.png", 3, 3, PixelFormat::RGBA32);
    for (const auto& c : errors) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        if (c.line) {
            EXPECT_EQ(r.err, "tocklet-blend gallery: " + std::string(c.line) + "\n");
        }
        EXPECT_FALSE(fs::exists(Path("out.png")));
    }
}

}  // namespace
}  // namespace tocklet
