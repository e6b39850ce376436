// tocklet-font's BMFont outputs read by independent parsers (npm's parse-bmfont-ascii,
// parse-bmfont-xml, parse-bmfont-binary, and JSON.parse, run by tests/tools/bmfont_read.js),
// and every char they find checked against FreeType opened here on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "font/freetype_reference.h"
#include "run_tool.h"
#include "tocklet/codec/png.h"
#include "tocklet/font/char_set.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string FIXED_9X15 = "/usr/share/fonts/X11/misc/9x15.pcf.gz";
const fs::path NPM_MODULES = fs::path(TOCKLET_SOURCE_DIR) / "build/npm/node_modules";

using testing::RunCommand;
using testing::ToolRun;

// Why the readers cannot run, or "" when they can.
std::string ReadersMissing() {
    if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
    for (const char* p : {"parse-bmfont-ascii", "parse-bmfont-xml", "parse-bmfont-binary"}) {
        if (!fs::exists(NPM_MODULES / p / "package.json")) {
            return std::string(p) + " is not in build/npm (script/setup installs it)";
        }
    }
    return "";
}

class BMFontOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = ReadersMissing(); !why.empty()) {
            const char* ci = std::getenv("CI");
            if (ci && std::string(ci) == "true") FAIL() << why;
            GTEST_SKIP() << "independent BMFont readers unavailable: " << why;
        }
        dir_ = fs::temp_directory_path() / ("tocklet_bmfont_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    ToolRun Run(const std::string& command) { return RunCommand(command, dir_); }

    // Imports into dir/FORMAT/NAME and reads the result back with the independent reader.
    std::string ImportAndRead(const std::string& args, const char* format, const char* name,
                              const char* reader) {
        const fs::path folder = dir_ / format;
        fs::create_directories(folder);
        const ToolRun imported = Run("'" + std::string(TOCKLET_FONT_TOOL) + "' import " + args +
                                     " '" + (folder / name).string() + "' --format " + format);
        EXPECT_EQ(imported.status, 0) << imported.err;
        const ToolRun read =
            Run("NODE_PATH='" + NPM_MODULES.string() + "' node '" + TOCKLET_SOURCE_DIR +
                "/tests/tools/bmfont_read.js' " + reader + " '" + (folder / name).string() + "'");
        EXPECT_EQ(read.status, 0) << read.err;
        return read.out;
    }

    fs::path dir_;
};

// The parsed lines, checked against FreeType: every chosen character the font has is a char
// whose size, offsets, advance and pixels on its page are FreeType's.
void ExpectFreeTypes(const std::string& parsed, const fs::path& folder,
                     const testing::FreeTypeReference& reference, const std::string& set) {
    std::set<char32_t> chars;
    AddCharSet(set, chars);
    std::istringstream lines(parsed);
    std::string line;
    int base = -1, pad = 0;
    std::map<int, std::shared_ptr<PixelBuffer>> pages;
    std::set<char32_t> seen;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "info") {
            // "info FACE... SIZE UNICODE P,P,P,P S,S": the padding is the one before last.
            const std::size_t last = line.rfind(' '), before = line.rfind(' ', last - 1);
            pad = std::stoi(line.substr(before + 1));
        } else if (tag == "common") {
            int line_height = 0;
            in >> line_height >> base;
            EXPECT_EQ(line_height, reference.LineHeight());
            EXPECT_EQ(base, reference.Ascender());
        } else if (tag == "page") {
            int id = 0;
            std::string file;
            in >> id >> file;
            auto stream = OpenStream((folder / file).string(), StreamMode::Read);
            ASSERT_TRUE(stream) << file;
            pages[id] = ReadPNG(stream);
            ASSERT_TRUE(pages[id]) << file;
        } else if (tag == "char") {
            uint32_t id = 0;
            int x, y, w, h, xoffset, yoffset, xadvance, page, chnl;
            in >> id >> x >> y >> w >> h >> xoffset >> yoffset >> xadvance >> page >> chnl;
            const char32_t c = id;
            seen.insert(c);
            const testing::ReferenceGlyph r = reference.Glyph(c);
            const std::string which = line;
            EXPECT_EQ(chnl, 15) << which;
            EXPECT_EQ(xadvance, r.advance) << which;
            if (r.width == 0) {
                EXPECT_EQ(w, 0) << which;
                continue;
            }
            // The char's image is the glyph with the padding around it, as BMFont keeps it.
            ASSERT_EQ(w, r.width + 2 * pad) << which;
            ASSERT_EQ(h, r.height + 2 * pad) << which;
            EXPECT_EQ(xoffset, r.left - pad) << which;
            EXPECT_EQ(yoffset, base - r.top - pad) << which;
            ASSERT_TRUE(pages.count(page)) << which;
            for (int k = 0; k < h; ++k) {
                for (int j = 0; j < w; ++j) {
                    const int gj = j - pad, gk = k - pad;
                    const bool inside = gj >= 0 && gk >= 0 && gj < r.width && gk < r.height;
                    const uint32_t argb = pages[page]->GetPixel(x + j, y + k);
                    ASSERT_EQ(argb >> 24, inside ? r.coverage[gk * r.width + gj] : 0u)
                        << which << " at " << j << "," << k;
                    if (argb >> 24) {
                        ASSERT_EQ(argb & 0xFFFFFF, 0xFFFFFFu) << which;  // white
                    }
                }
            }
        }
    }
    std::set<char32_t> expected;
    for (const char32_t c : chars) {
        if (reference.Has(c)) expected.insert(c);
    }
    EXPECT_EQ(CodePointRuns(seen), CodePointRuns(expected));
}

// The parsed lines without the "page N" lines after page 0.
std::string WithoutLaterPages(const std::string& parsed) {
    std::istringstream lines(parsed);
    std::string line, out;
    while (std::getline(lines, line)) {
        if (line.rfind("page ", 0) == 0 && line.rfind("page 0 ", 0) != 0) continue;
        out += line + "\n";
    }
    return out;
}

TEST_F(BMFontOutputTest, EveryFormatReadsBackAlikeAndHoldsFreeTypesGlyphs) {
    const std::string set = "latin1,greek,cyrillic";
    for (const int size : {12, 16, 32}) {
        const std::string args = DEJAVU + " --size " + std::to_string(size) + " --chars " + set;
        const std::string text = ImportAndRead(args, "fnt-text", "dv.fnt", "text");
        EXPECT_NE(text.find("info DejaVu Sans " + std::to_string(size) + " 1 1,1,1,1 1,1\n"),
                  std::string::npos)
            << text.substr(0, 200);
        EXPECT_NE(text.find("page 0 dv_0.png\n"), std::string::npos);
        // The same fields, whichever form holds them. The XML parser takes only the first page
        // of a <pages> element (it expects one element per page), so for XML the pages after
        // the first are left out of the comparison; the chars still name them.
        EXPECT_EQ(ImportAndRead(args, "fnt-xml", "dv.xml", "xml"), WithoutLaterPages(text)) << size;
        EXPECT_EQ(ImportAndRead(args, "fnt-binary", "dv.fnt", "binary"), text) << size;
        EXPECT_EQ(ImportAndRead(args, "json", "dv.json", "json"), text) << size;
        ExpectFreeTypes(text, dir_ / "fnt-text", testing::FreeTypeReference(DEJAVU, size, false),
                        set);
    }
}

TEST_F(BMFontOutputTest, ManyPagesAreNamedWithEqualLengths) {
    const std::string args = DEJAVU + " --size 24 --chars cyrillic --page-size 64,64 --padding 3";
    const std::string text = ImportAndRead(args, "fnt-binary", "c.fnt", "binary");
    EXPECT_NE(text.find("page 0 c_00.png\n"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("page 10 c_10.png\n"), std::string::npos);
    ExpectFreeTypes(text, dir_ / "fnt-binary", testing::FreeTypeReference(DEJAVU, 24, false),
                    "cyrillic");
}

TEST_F(BMFontOutputTest, MonoBitmapFontKeepsItsInk) {
    const std::string set = "latin1,0x2500-0x257F";
    const std::string text =
        ImportAndRead(FIXED_9X15 + " --size 15 --mono --chars " + set, "fnt-text", "f.fnt", "text");
    ExpectFreeTypes(text, dir_ / "fnt-text", testing::FreeTypeReference(FIXED_9X15, 15, true), set);
}

}  // namespace
}  // namespace tocklet
