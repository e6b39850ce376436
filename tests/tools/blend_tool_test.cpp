// Runs the built tocklet-blend on small images made here and reads its output back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/stream.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;

class BlendToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tocklet_blend_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    // given (and is then not read).
    ToolRun Tool(const std::string& args, const std::string& out = "") const {
        return RunCommand("cd '" + dir_.string() + "' && '" + TOCKLET_BLEND_TOOL + "' " + args,
                          dir_, out);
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

// The table's names in order, then the other names the modes answer to (American spellings, the
// standard modes' keywords, editors' names), each once: every name the tool takes.
TEST_F(BlendToolTest, ListNamesPrintsTheNamesInOrderThenTheOtherNames) {
    const ToolRun r = Tool("--list --names");
    EXPECT_EQ(r.status, 0);
    std::string expected;
    for (const BlendMode& mode : BlendModes())
        expected += std::string(mode.name) + "\n";
    for (const BlendModeName& entry : BlendModeNames()) {
        if (entry.kind != BlendNameKind::Name) expected += std::string(entry.name) + "\n";
    }
    EXPECT_EQ(r.out, expected);
    for (const char* name :
         {"color-dodge", "luminosity", "soft-light", "w3c-multiply", "ColorBurn", "LinearDodge"}) {
        EXPECT_NE(r.out.find(std::string("\n") + name + "\n"), std::string::npos) << name;
    }
    std::set<std::string> seen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(seen.insert(line).second) << line << " twice";
        EXPECT_NE(FindBlendMode(line), nullptr) << line;
    }
}

// The table: a heading, then one line per mode in the table's order, with its name, family and
// description in aligned columns and the other names it answers to at the end.
TEST_F(BlendToolTest, ListPrintsNameFamilyAndDescription) {
    const ToolRun r = Tool("--list");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), BlendModes().size() + 1);
    const std::size_t family_column = lines[0].find("family");
    const std::size_t description_column = lines[0].find("what it does");
    ASSERT_TRUE(lines[0].starts_with("name "));
    ASSERT_NE(family_column, std::string::npos);
    ASSERT_NE(description_column, std::string::npos);
    std::map<std::string, std::string> line_of;
    for (std::size_t i = 0; i < BlendModes().size(); ++i) {
        const BlendMode& mode = BlendModes()[i];
        const std::string& line = lines[i + 1];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.substr(0, line.find(' ')), mode.name);
        EXPECT_EQ(line.substr(family_column, BlendFamilyName(mode.family).size()),
                  BlendFamilyName(mode.family));
        EXPECT_EQ(line.substr(description_column, mode.description.size()), mode.description);
        line_of[std::string(mode.name)] = line.substr(description_column + mode.description.size());
    }
    EXPECT_EQ(line_of["ColourDodge"], " (also ColorDodge)");
    EXPECT_EQ(line_of["Add"], " (also LinearDodge, Addition)");
    EXPECT_EQ(line_of["W3CMultiply"], " (also w3c-multiply)");
    EXPECT_EQ(line_of["W3CSoftLight"], " (also soft-light, w3c-soft-light)");
    EXPECT_EQ(line_of["Multiply"], "");
}

// Every kind of name reaches the same mode as its table name, with the same bytes out; the
// keywords that are names of other modes keep meaning those modes.
TEST_F(BlendToolTest, AliasesBlendAsTheirModes) {
    Image("a.png", 6, 4, PixelFormat::RGBA32, 21);
    Image("b.png", 6, 4, PixelFormat::RGBA32, 22);
    const struct {
        const char *typed, *name;
    } cases[] = {
        {"ColorDodge", "ColourDodge"},   {"colorburn", "ColourBurn"},
        {"color-burn", "W3CColorBurn"},  {"w3c-multiply", "W3CMultiply"},
        {"LUMINOSITY", "W3CLuminosity"}, {"LinearDodge", "Add"},
        {"multiply", "Multiply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Tool(std::string(c.name) + " a.png b.png want.png").status, 0);
        const ToolRun r = Tool(std::string(c.typed) + " a.png b.png got.png");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Slurp(Path("got.png")), Slurp(Path("want.png")));
    }
    ASSERT_EQ(Tool("w3c-multiply a.png b.png w3c.png").status, 0);
    EXPECT_NE(Slurp(Path("w3c.png")), Slurp(Path("want.png")))
        << "multiply and w3c-multiply round differently on these pixels";
}

TEST_F(BlendToolTest, BlendsEveryPixelLikeTheEngine) {
    const auto source = Image("source.png", 5, 3, PixelFormat::RGBA32, 1);
    const auto dest = Image("dest.png", 5, 3, PixelFormat::RGB24, 2);
    const ToolRun r = Tool("HARDlight '" + Path("source.png") + "' '" + Path("dest.png") + "' '" +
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
// hand for Screen with --engine (the destination's alpha 100 takes no part in the colours). Pixel 0
// (source alpha 128 over destination alpha 100) shows all four flag bits: flags 7 would keep alpha
// 100, a missing channel bit would keep that destination channel. Pixel 1 (an opaque source) shows
// the strength: 254 would give 48 instead of 49 for red, since the screen result lies above the
// destination.
TEST_F(BlendToolTest, DefaultStrengthAndFlags) {
    auto source = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    auto dest = PixelBuffer::Create(2, 1, PixelFormat::RGBA32);
    source->SetPixel(0, 0, 0x80C86432);  // (A, R, G, B) = (128, 200, 100, 50)
    source->SetPixel(1, 0, 0xFF0AFA80);  // (255, 10, 250, 128)
    dest->SetPixel(0, 0, 0x642878DC);    // (100, 40, 120, 220)
    dest->SetPixel(1, 0, 0x642878DC);
    ASSERT_TRUE(SavePNGFile(Path("source.png"), source, 6));
    ASSERT_TRUE(SavePNGFile(Path("dest.png"), dest, 6));
    const ToolRun r = Tool("Screen '" + Path("source.png") + "' '" + Path("dest.png") + "' '" +
                           Path("out.png") + "' --engine");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = Load("out.png");
    ASSERT_NE(out, nullptr);
    // Screen gives (209, 173, 227) and (49, 253, 238); alpha 255 - 127 * 155 / 255 = 178, and
    // red (209 * 128 + 40 * 127) / 255 = 124.
    EXPECT_EQ(out->GetPixel(0, 0), 0xB27C92DFu);  // (178, 124, 146, 223)
    EXPECT_EQ(out->GetPixel(1, 0), 0xFF31FDEEu);  // (255, 49, 253, 238)
}

// Layer compositing through the tool: rows of transparent, faint, half-transparent, nearly and
// fully opaque destination pixels under a source of every alpha. The opaque row gives --engine's
// bytes exactly; every pixel matches the W3C formula within one level.
TEST_F(BlendToolTest, ComposesLayersByTheDestinationAlpha) {
    constexpr int WIDTH = 16;
    const uint32_t alphas[] = {0, 1, 128, 254, 255};
    auto source = PixelBuffer::Create(WIDTH, 5, PixelFormat::RGBA32);
    auto dest = PixelBuffer::Create(WIDTH, 5, PixelFormat::RGBA32);
    uint32_t seed = 5;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            seed = seed * 1664525u + 1013904223u;
            source->SetPixel(x, y, (seed & 0xFFFFFFu) | static_cast<uint32_t>(x * 17) << 24);
            seed = seed * 1664525u + 1013904223u;
            dest->SetPixel(x, y, (seed & 0xFFFFFFu) | alphas[y] << 24);
        }
    }
    ASSERT_TRUE(SavePNGFile(Path("source.png"), source, 6));
    ASSERT_TRUE(SavePNGFile(Path("dest.png"), dest, 6));
    for (const char* mode : {"soft-light", "Multiply", "hue"}) {
        SCOPED_TRACE(mode);
        ToolRun r = Tool(std::string(mode) + " source.png dest.png layer.png --strength 200");
        ASSERT_EQ(r.status, 0) << r.err;
        r = Tool(std::string(mode) + " source.png dest.png engine.png --strength 200 --engine");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto layer = Load("layer.png"), engine = Load("engine.png");
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(engine, nullptr);
        const BlendFunction function = FindBlendMode(mode)->function;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                const uint32_t s = source->GetPixel(x, y), d = dest->GetPixel(x, y);
                const uint32_t got = layer->GetPixel(x, y);
                if (alphas[y] == 255) {
                    EXPECT_EQ(got, engine->GetPixel(x, y));
                }
                const auto channel = [](uint32_t argb, int shift) {
                    return static_cast<int>((argb >> shift) & 255u);
                };
                const double as = static_cast<double>(channel(s, 24) * 200 / 255) / 255;
                const double ab = channel(d, 24) / 255.0, ao = as + ab * (1 - as);
                if (as == 0) {
                    EXPECT_EQ(got, d);
                    continue;
                }
                EXPECT_NEAR(channel(got, 24), ao * 255, 1.0);
                int m[3];
                function(channel(s, 16), channel(s, 8), channel(s, 0), channel(d, 16),
                         channel(d, 8), channel(d, 0), m[0], m[1], m[2]);
                for (int c = 0; c < 3; ++c) {
                    const int shift = 16 - 8 * c;
                    const double mixed = (1 - ab) * channel(s, shift) + ab * m[c];
                    const double co = as * mixed + ab * channel(d, shift) * (1 - as);
                    EXPECT_NEAR(channel(got, shift), co / ao, 1.0) << "channel " << c;
                }
            }
        }
    }
}

// --at X,Y puts SOURCE's top-left corner at (X, Y) of DEST, either of any size; what falls
// outside DEST is left out and DEST outside SOURCE stays as it was.
TEST_F(BlendToolTest, AtPlacesASourceOfAnySize) {
    const auto source = Image("small.png", 3, 2, PixelFormat::RGBA32, 31);
    const auto dest = Image("big.png", 5, 4, PixelFormat::RGBA32, 32);
    const struct {
        const char* at;
        int x, y;
    } cases[] = {{"1,2", 1, 2},
                 {"-1,-1", -1, -1},
                 {"+4,3", 4, 3},
                 {"5,0", 5, 0},
                 {"-2147483648,2147483647", -2147483647 - 1, 2147483647}};
    const BlendState state(BlendW3CScreen, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ToolRun ok = Tool(std::string("w3c-screen small.png big.png out.png --at ") + c.at);
        ASSERT_EQ(ok.status, 0) << ok.err;
        const auto out = Load("out.png");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width(), 5);
        ASSERT_EQ(out->height(), 4);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                const int64_t sx = int64_t{x} - c.x, sy = int64_t{y} - c.y;
                const bool covered = sx >= 0 && sx < 3 && sy >= 0 && sy < 2;
                const uint32_t want =
                    covered
                        ? BlendLayerARGB(
                              state, source->GetPixel(static_cast<int>(sx), static_cast<int>(sy)),
                              dest->GetPixel(x, y), 255, -1)
                        : dest->GetPixel(x, y);
                EXPECT_EQ(out->GetPixel(x, y), want) << x << "," << y;
            }
        }
    }
    // A source larger than the destination, and --engine, placed the same way.
    ToolRun r = Tool("normal big.png small.png out.png --at -2,-1 --engine");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = Load("out.png");
    ASSERT_NE(out, nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(out->GetPixel(x, y), BlendARGB(BlendState(), dest->GetPixel(x + 2, y + 1),
                                                     source->GetPixel(x, y), 255, -1));
        }
    }
}

// An image large enough to be blended in several bands of rows on several threads (an odd size,
// so the bands differ in height) gives the bytes of the per-pixel library calls, for layers over a
// destination of opaque, transparent and partly transparent runs, for --engine, and placed.
TEST_F(BlendToolTest, RowsInBandsGiveThePerPixelBytes) {
    constexpr int WIDTH = 401, HEIGHT = 389;
    auto source = PixelBuffer::Create(WIDTH, HEIGHT, PixelFormat::RGBA32);
    auto dest = PixelBuffer::Create(WIDTH, HEIGHT, PixelFormat::RGBA32);
    uint32_t seed = 77;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < HEIGHT; ++y) {
        uint32_t alpha = 255;
        for (int x = 0; x < WIDTH; ++x) {
            source->SetPixel(x, y, next());
            if (next() % 16 == 0)
                alpha = next() % 3 == 0 ? 0 : next() % 2 == 0 ? 255 : next() >> 24;
            dest->SetPixel(x, y, (next() & 0xFFFFFFu) | alpha << 24);
        }
    }
    ASSERT_TRUE(SavePNGFile(Path("source.png"), source, 1));
    ASSERT_TRUE(SavePNGFile(Path("dest.png"), dest, 1));
    const struct {
        const char* args;
        const char* mode;
        int strength, flags, at_x, at_y;
        bool engine;
    } cases[] = {
        {"--strength 200", "soft-light", 200, -1, 0, 0, false},
        {"--flags 13", "multiply", 255, 13, 0, 0, false},
        {"--engine --strength 300 --flags 7", "screen", 300, 7, 0, 0, true},
        {"--at -3,7", "normal", 255, -1, -3, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(std::string(c.mode) + " source.png dest.png out.png " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto out = Load("out.png");
        ASSERT_NE(out, nullptr);
        auto want = dest->Convert(PixelFormat::RGBA32);
        const BlendState state(FindBlendMode(c.mode)->function, c.flags);
        for (int y = std::max(0, c.at_y); y < std::min(HEIGHT, HEIGHT + c.at_y); ++y) {
            for (int x = std::max(0, c.at_x); x < std::min(WIDTH, WIDTH + c.at_x); ++x) {
                const uint32_t colour = source->GetPixel(x - c.at_x, y - c.at_y);
                if (c.engine) {
                    BlendPixel(state, *want, x, y, colour, c.strength);
                } else {
                    BlendLayerPixel(state, *want, x, y, colour, c.strength);
                }
            }
        }
        int differences = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                if (out->GetPixel(x, y) != want->GetPixel(x, y) && ++differences <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

// --level sets the compression of OUT, also when OUT is -: the same pixels at every level,
// smaller files at higher levels, and the default is 4.
TEST_F(BlendToolTest, LevelSetsTheCompression) {
    Image("a.png", 64, 64, PixelFormat::RGBA32, 41);
    auto flat = PixelBuffer::Create(64, 64, PixelFormat::RGBA32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            flat->SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 4) << 8);
    }
    ASSERT_TRUE(SavePNGFile(Path("b.png"), flat, 6));
    ASSERT_EQ(Tool("darken a.png b.png level0.png --level 0 --strength 40").status, 0);
    ASSERT_EQ(Tool("darken a.png b.png level9.png --level 9 --strength 40").status, 0);
    ASSERT_EQ(Tool("darken a.png b.png level4.png --level 4 --strength 40").status, 0);
    ASSERT_EQ(Tool("darken a.png b.png default.png --strength 40").status, 0);
    const auto level0 = Load("level0.png"), level9 = Load("level9.png");
    ASSERT_NE(level0, nullptr);
    ASSERT_NE(level9, nullptr);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(level0->GetPixel(x, y), level9->GetPixel(x, y)) << x << "," << y;
    }
    EXPECT_GT(fs::file_size(dir_ / "level0.png"), fs::file_size(dir_ / "level9.png"));
    EXPECT_GT(fs::file_size(dir_ / "level0.png"), 64u * 64u * 4u);  // stored, not compressed
    EXPECT_EQ(Slurp(Path("default.png")), Slurp(Path("level4.png")));
    // The same level on standard output.
    const ToolRun r = Tool("darken a.png b.png - --level 0 --strength 40");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Slurp(Path("level0.png")));
}

// The README's table of families gives each family's number of modes as the table has them.
TEST_F(BlendToolTest, ReadmeCountsTheModesOfEachFamily) {
    const std::string readme = Slurp(fs::path(TOCKLET_SOURCE_DIR) / "README.md");
    std::map<std::string, int> counts;
    for (const BlendMode& mode : BlendModes())
        ++counts[std::string(BlendFamilyName(mode.family))];
    for (const auto& [family, count] : counts) {
        const std::string row = "| `" + family + "` | " + std::to_string(count) + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "README lacks the row " << row;
    }
    EXPECT_NE(readme.find("any of the " + std::to_string(BlendModes().size()) + " blend modes"),
              std::string::npos);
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
        const ToolRun r = Tool(std::string("normal a.png b.png ") + out);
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
    const std::string a = Slurp(Path("b.png"));
    std::ofstream(Path("cut.png"), std::ios::binary) << a.substr(0, a.size() - 20);  // in IDAT
    std::ofstream(Path("out.png")) << "earlier";
    fs::create_directory(dir_ / "folder.png");
    const std::string usage =
        "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] "
        "[--at X,Y] [--level N] [--engine] (or --list [--names])";
    struct Case {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"Sparkle a.png b.png out.png", 2,
         "unknown blend mode 'Sparkle'; did you mean Darken, Average or Screen? (tocklet-blend "
         "--list shows them all)"},
        {"mutliply a.png b.png out.png", 2,
         "unknown blend mode 'mutliply'; did you mean Multiply, AddMultiply or XYZMultiply? "
         "(tocklet-blend --list shows them all)"},
        {"'' a.png b.png out.png", 2,
         "unknown blend mode ''; did you mean Or, Add or And? (tocklet-blend --list shows them "
         "all)"},
        {"normal a.png wide.png out.png", 2,
         "the images differ in size: a.png is 4 \u00d7 4, wide.png is 5 \u00d7 4 (--at X,Y places "
         "one of any size)"},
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
        {"normal a.png b.png out.png --at 1", 2, "--at needs X,Y (whole numbers), not '1'"},
        {"normal a.png b.png out.png --at 1,2,3", 2, "--at needs X,Y (whole numbers), not '1,2,3'"},
        {"normal a.png b.png out.png --at x,1", 2, "--at needs X,Y (whole numbers), not 'x,1'"},
        {"normal a.png b.png out.png --at 1,2147483648", 2,
         "--at needs X,Y (whole numbers), not '1,2147483648'"},
        {"normal a.png b.png out.png --level 10", 2, "--level must be 0 to 9, not 10"},
        {"normal a.png b.png out.png --level -1", 2, "--level must be 0 to 9, not -1"},
        {"normal a.png b.png out.png --level fast", 2,
         "Could not convert: --level = fast (see tocklet-blend --help)"},
        {"--names", 2, "--names requires --list (see tocklet-blend --help)"},
        {"--list --at 1,1", 2, "--list excludes --at (see tocklet-blend --help)"},
        {"--list --engine", 2, "--list excludes --engine (see tocklet-blend --help)"},
        // --list stands alone rather than ignoring what comes with it.
        {"--list normal a.png b.png out.png", 2, "--list excludes MODE (see tocklet-blend --help)"},
        {"--list --flags 7", 2, "--list excludes --flags (see tocklet-blend --help)"},
        {"normal missing.png b.png out.png", 1,
         "cannot open missing.png: No such file or directory"},
        {"normal a.png folder.png out.png", 1, "cannot read folder.png: Is a directory"},
        {"normal - b.png out.png < folder.png", 1, "cannot read standard input: Is a directory"},
        {"normal a.png text.png out.png", 1, "text.png is not a PNG image"},
        {"normal - b.png out.png < empty.png", 1,
         "standard input is not a readable PNG image (Error reading from stream: it ends before "
         "its image data)"},
        {"normal a.png cut.png out.png", 1,
         "cut.png is not a readable PNG image (Error reading from stream: it ends inside its "
         "image data)"},
        {"normal 'a\xe2\x80\xaegnp.png' b.png out.png", 1,
         "cannot open a\\u{202e}gnp.png: No such file or directory"},
        {"normal a.png b.png missing/out.png", 1,
         "cannot write missing/out.png: No such file or directory"},
        // Control characters from arguments reach the terminal escaped.
        {"'\x1b]0;owned\a' a.png b.png out.png", 2,
         "unknown blend mode '\\x1b]0;owned\\x07'; did you mean Power, Glow or And? "
         "(tocklet-blend --list shows them all)"},
        {"normal 'a\x1b[2J\n.png' b.png out.png", 1,
         "cannot open a\\x1b[2J\\x0a.png: No such file or directory"},
        {"normal a.png b.png out.png --strength '\xc2\x9b"
         "2J'",
         2, "Could not convert: --strength = \\xc2\\x9b2J (see tocklet-blend --help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tocklet-blend: " + c.message + "\n");
        EXPECT_EQ(Slurp(Path("out.png")), "earlier");
    }
}

// "-" reads SOURCE or DEST from standard input and writes OUT to standard output, with the same
// bytes as a run on files.
TEST_F(BlendToolTest, DashIsStandardInputAndOutput) {
    Image("a.png", 6, 5, PixelFormat::RGBA32, 8);
    Image("b.png", 6, 5, PixelFormat::RGB24, 9);
    ToolRun r = Tool("softlight a.png b.png out.png --strength 100");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = Slurp(Path("out.png"));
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
