// Runs the built tocklet-blend on small images made here and reads its output back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/stream.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status;
    std::string out, err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BlendToolTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tocklet_blend_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        SetBlendFunction(BlendNormal, -1);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs the tool in the test's folder with `args` (already quoted for the shell, and with any
    // redirection of standard input) and collects its output; standard output goes to `out` when
    // given.
    Result Tool(const std::string& args, const std::string& out = "") const {
        const std::string command = "cd '" + dir_.string() + "' && '" + TOCKLET_BLEND_TOOL + "' " +
                                    args + " >'" + (out.empty() ? Path("stdout") : out) + "' 2>'" +
                                    Path("stderr") + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(Path("stdout")),
                ReadText(Path("stderr"))};
    }

    std::shared_ptr<PixelBuffer> Image(const std::string& name, int width, int height,
                                       PixelFormat format, uint32_t seed) const {
        auto image = PixelBuffer::Create(width, height, format);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                image->SetPixel(x, y, seed);
            }
        }
        EXPECT_TRUE(SavePNGFile(Path(name), image, 6));
        return image;
    }

    std::shared_ptr<PixelBuffer> Load(const std::string& name) const {
        auto stream = OpenStream(Path(name), StreamMode::Read);
        return stream ? ReadPNG(stream) : nullptr;
    }

    fs::path dir_;
};

TEST_F(BlendToolTest, ListPrintsTheTableInOrder) {
    const Result r = Tool("--list");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const BlendMode& mode : BlendModes())
        expected += std::string(mode.name) + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST_F(BlendToolTest, BlendsEveryPixelLikeTheEngine) {
    const auto source = Image("source.png", 5, 3, PixelFormat::RGBA32, 1);
    const auto dest = Image("dest.png", 5, 3, PixelFormat::RGB24, 2);
    const Result r = Tool("HARDlight '" + Path("source.png") + "' '" + Path("dest.png") + "' '" +
                          Path("out.png") + "' --strength 200 --flags 7");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto out = Load("out.png");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->format(), PixelFormat::RGBA32);
    ASSERT_EQ(out->width(), 5);
    ASSERT_EQ(out->height(), 3);
    SetBlendFunction(BlendHardLight, 7);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(out->GetPixel(x, y),
                      BlendARGB(source->GetPixel(x, y), dest->GetPixel(x, y), 200, -1))
                << x << "," << y;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5)
        << "no temporary file is left beside OUT";
}

// Without --strength and --flags the tool blends with strength 255 and flags 15, worked here by
// hand for Screen. Pixel 0 (source alpha 128 over destination alpha 100) shows all four flag
// bits: flags 7 would keep alpha 100, a missing channel bit would keep that destination channel.
// Pixel 1 (an opaque source) shows the strength: 254 would give 48 instead of 49 for red, since
// the screen result lies above the destination.
TEST_F(BlendToolTest, DefaultStrengthAndFlags) {
    auto source = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    auto dest = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    source->SetPixel(0, 0, 0x80C86432);  // (A, R, G, B) = (128, 200, 100, 50)
    source->SetPixel(1, 0, 0xFF0AFA80);  // (255, 10, 250, 128)
    dest->SetPixel(0, 0, 0x642878DC);    // (100, 40, 120, 220)
    dest->SetPixel(1, 0, 0x642878DC);
    ASSERT_TRUE(SavePNGFile(Path("source.png"), source, 6));
    ASSERT_TRUE(SavePNGFile(Path("dest.png"), dest, 6));
    const Result r = Tool("Screen '" + Path("source.png") + "' '" + Path("dest.png") + "' '" +
                          Path("out.png") + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = Load("out.png");
    ASSERT_NE(out, nullptr);
    // Screen gives (209, 173, 227) and (49, 253, 238); alpha 255 - 127 * 155 / 255 = 178, and
    // red (209 * 128 + 40 * 127) / 255 = 124.
    EXPECT_EQ(out->GetPixel(0, 0), 0xB27C92DFu);  // (178, 124, 146, 223)
    EXPECT_EQ(out->GetPixel(1, 0), 0xFF31FDEEu);  // (255, 49, 253, 238)
}

// A failed write exits with 1 and one line and leaves no file behind: OUT in a directory that
// does not exist, and OUT naming an existing directory, which the finished file cannot replace.
TEST_F(BlendToolTest, WriteFailureLeavesNothingBehind) {
    Image("a.png", 3, 2, PixelFormat::RGBA32, 6);
    Image("b.png", 3, 2, PixelFormat::RGBA32, 7);
    fs::create_directory(dir_ / "taken.png");
    const struct {
        const char* out;
        const char* reason;
    } cases[] = {{"missing/out.png", "No such file or directory"}, {"taken.png", "Is a directory"}};
    for (const auto& [out, reason] : cases) {
        SCOPED_TRACE(out);
        const Result r = Tool(std::string("normal a.png b.png ") + out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "tocklet-blend: cannot write " + std::string(out) + ": " + reason + "\n");
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names,
                  (std::set<std::string>{"a.png", "b.png", "stderr", "stdout", "taken.png"}));
        EXPECT_TRUE(fs::is_empty(dir_ / "taken.png"));
    }
}

// Every way a run can go wrong: the exit status (2 for usage, 1 for files and data) and the one
// line on standard error, with anything that came from an argument escaped. OUT is never touched.
TEST_F(BlendToolTest, BadInputFailsWithOneLineAndLeavesOutAlone) {
    Image("a.png", 4, 4, PixelFormat::RGBA32, 3);
    Image("b.png", 4, 4, PixelFormat::RGBA32, 4);
    Image("wide.png", 5, 4, PixelFormat::RGBA32, 5);
    std::ofstream(Path("text.png")) << "not an image at all\n";
    std::ofstream(Path("empty.png")) << "";
    std::ofstream(Path("out.png")) << "earlier";
    fs::create_directory(dir_ / "folder.png");
    const std::string usage =
        "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] (or "
        "--list)";
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"Sparkle a.png b.png out.png", 2,
         "unknown blend mode 'Sparkle'; run tocklet-blend --list to see the names"},
        {"normal a.png wide.png out.png", 2,
         "the images differ in size: a.png is 4x4, wide.png is 5x4"},
        {"normal a.png", 2, usage},
        {"", 2, usage},
        {"normal a.png b.png out.png extra", 2,
         "The following argument was not expected: extra (see tocklet-blend --help)"},
        {"normal a.png b.png out.png --bogus", 2,
         "unknown option '--bogus' (see tocklet-blend --help)"},
        {"normal a.png b.png out.png --strength lots", 2,
         "Could not convert: --strength = lots (see tocklet-blend --help)"},
        {"normal a.png b.png out.png --strength -1", 2, "--strength must be 0 or more, not -1"},
        {"normal a.png b.png out.png --flags 16", 2, "--flags must be -1 or 0 to 15, not 16"},
        {"normal a.png b.png out.png --flags -2", 2, "--flags must be -1 or 0 to 15, not -2"},
        {"normal - - out.png < a.png", 2, "SOURCE and DEST cannot both be - (standard input)"},
        // --list stands alone rather than ignoring what comes with it.
        {"--list normal a.png b.png out.png", 2, "--list excludes MODE (see tocklet-blend --help)"},
        {"--list --flags 7", 2, "--list excludes --flags (see tocklet-blend --help)"},
        {"normal missing.png b.png out.png", 1,
         "cannot open missing.png: No such file or directory"},
        {"normal a.png folder.png out.png", 1, "cannot read folder.png: Is a directory"},
        {"normal a.png text.png out.png", 1, "text.png is not a PNG image"},
        {"normal - b.png out.png < empty.png", 1,
         "standard input is not a readable PNG image (Error reading from stream)"},
        {"normal a.png b.png missing/out.png", 1,
         "cannot write missing/out.png: No such file or directory"},
        // Control characters from arguments reach the terminal escaped.
        {"'\x1b]0;owned\a' a.png b.png out.png", 2,
         "unknown blend mode '\\x1b]0;owned\\x07'; run tocklet-blend --list to see the names"},
        {"normal 'a\x1b[2J\n.png' b.png out.png", 1,
         "cannot open a\\x1b[2J\\x0a.png: No such file or directory"},
        {"normal a.png b.png out.png --strength '\xc2\x9b"
         "2J'",
         2, "Could not convert: --strength = \\xc2\\x9b2J (see tocklet-blend --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tocklet-blend: " + c.message + "\n");
        EXPECT_EQ(ReadText(Path("out.png")), "earlier");
    }
}

// "-" reads SOURCE or DEST from standard input and writes OUT to standard output, with the same
// bytes as a run on files.
TEST_F(BlendToolTest, DashIsStandardInputAndOutput) {
    Image("a.png", 6, 5, PixelFormat::RGBA32, 8);
    Image("b.png", 6, 5, PixelFormat::RGB24, 9);
    Result r = Tool("softlight a.png b.png out.png --strength 100");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = ReadText(Path("out.png"));
    for (const std::string args : {"softlight - b.png - --strength 100 < a.png",
                                   "softlight a.png - - --strength 100 < b.png"}) {
        SCOPED_TRACE(args);
        r = Tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, expected);
    }
    r = Tool("softlight a.png b.png - --strength 100", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tocklet-blend: cannot write standard output: No space left on device\n");
}

}  // namespace
}  // namespace tocklet
