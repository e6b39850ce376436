// Hostile inputs through the real tools: files that claim or hold huge images are refused from
// their headers, with a message naming the limit, before anything of their size is allocated.
// The files are made here, small generators rather than committed files. Outside the sanitizer
// builds each run is held to 128 MB of address space, so a tool that decoded before refusing
// would fail the row with "out of memory" instead of its message.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/png_files.h"
#include "run_tool.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;
using testing::PngChunk;
using testing::Put;
using testing::RunCommand;
using testing::Slurp;
using testing::ToolRun;
using namespace std::string_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

std::string Text(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Header(uint32_t width, uint32_t height, int colour_type,
                            bool interlaced = false) {
    std::vector<uint8_t> ihdr;
    testing::AppendU32BE(ihdr, width);
    testing::AppendU32BE(ihdr, height);
    ihdr.insert(ihdr.end(),
                {8, static_cast<uint8_t>(colour_type), 0, 0, static_cast<uint8_t>(interlaced)});
    return ihdr;
}

// A complete 8-bit PNG whose every sample is 0, deflated a row at a time: 16384 × 16384 grey
// (268 million pixels) is about 260 KB. An interlaced one holds the seven reduced images of
// its passes one after the other, each row with its filter byte; a pass with no pixels has no
// rows.
std::string ZeroPng(uint32_t width, uint32_t height, int colour_type, int bytes_per_pixel,
                    bool interlaced = false) {
    // Each pass's first column and row, then its steps across and down.
    struct Pass {
        uint32_t x, y, dx, dy;
    };
    static constexpr Pass ADAM7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::vector<std::pair<uint32_t, uint32_t>> images;  // width and height of each reduced image
    if (!interlaced) images.emplace_back(width, height);
    for (const Pass& p : ADAM7) {
        if (!interlaced || width <= p.x || height <= p.y) continue;
        images.emplace_back((width - p.x + p.dx - 1) / p.dx, (height - p.y + p.dy - 1) / p.dy);
    }
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> row(1 + std::size_t{width} * bytes_per_pixel, 0), packed;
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
    for (const auto& [image_width, image_height] : images) {
        for (uint32_t y = 0; y < image_height; ++y) {
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(1 + std::size_t{image_width} * bytes_per_pixel);
            pump(Z_NO_FLUSH);
        }
    }
    pump(Z_FINISH);
    deflateEnd(&z);
    std::vector<uint8_t> png(std::begin(testing::PNG_SIGNATURE), std::end(testing::PNG_SIGNATURE));
    for (const auto& chunk : {PngChunk("IHDR", Header(width, height, colour_type, interlaced)),
                              PngChunk("IDAT", packed), PngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return Text(png);
}

// An opaque RGB PNG whose every row is the first, a pattern of `seed`: the first row unfiltered,
// the others "Up" filtered to zeros, so that 10000 × 10000 is some 300 KB and decodes quickly
// while its columns differ.
std::string StripedPng(uint32_t width, uint32_t height, uint32_t seed) {
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> first(1 + std::size_t{width} * 3, 0), up(first.size(), 0), packed;
    up[0] = 2;
    for (std::size_t i = 1; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i / 291) * seed) % 256);
    uint8_t out[1 << 16];
    const auto pump = [&](const std::vector<uint8_t>* row, int flush) {
        if (row) {
            z.next_in = const_cast<Bytef*>(row->data());
            z.avail_in = static_cast<uInt>(row->size());
        }
        int status = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            packed.insert(packed.end(), out, out + (sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    pump(&first, Z_NO_FLUSH);
    for (uint32_t y = 1; y < height; ++y)
        pump(&up, Z_NO_FLUSH);
    pump(nullptr, Z_FINISH);
    deflateEnd(&z);
    std::vector<uint8_t> png(std::begin(testing::PNG_SIGNATURE), std::end(testing::PNG_SIGNATURE));
    for (const auto& chunk : {PngChunk("IHDR", Header(width, height, 2)), PngChunk("IDAT", packed),
                              PngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return Text(png);
}

// 69 bytes: a header claiming 60000 × 60000 RGBA and the first bytes of its data.
std::string ClaimPng() {
    std::vector<uint8_t> png(std::begin(testing::PNG_SIGNATURE), std::end(testing::PNG_SIGNATURE));
    for (const auto& chunk :
         {PngChunk("IHDR", Header(60000, 60000, 6)),
          PngChunk("IDAT", {0x78, 0xDA, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0}), PngChunk("IEND", {})}) {
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    return Text(png);
}

class LimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tocklet_limits_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    ToolRun Tool(const std::string& tool, const std::string& args, int megabytes = 128) const {
        const std::string limit =
            SANITIZED ? "" : "ulimit -v " + std::to_string(megabytes * 1024) + " && ";
        return RunCommand("cd '" + dir_.string() + "' && " + limit + "'" + tool + "' " + args,
                          dir_);
    }

    fs::path dir_;
};

TEST_F(LimitsTest, HostileImagesAreRefusedFromTheirHeadersNamingTheLimit) {
    const std::string zero = ZeroPng(16384, 16384, 0, 1);
    ASSERT_LT(zero.size(), 300000u);
    Put(dir_ / "zero.png", zero);
    Put(dir_ / "claim.png", ClaimPng());
    ASSERT_EQ(ClaimPng().size(), 69u);
    Put(dir_ / "small.png", ZeroPng(4, 4, 6, 4));
    // A record whose sheet is 16384 × 16384, and the built-in record with its width table
    // replaced by the same image.
    Put(dir_ / "sheet.ift", "gont\x05\0\0\0"s + zero + "\0\0"s + std::string(17, '\0'));
    const std::string record = Slurp(fs::path(TOCKLET_SOURCE_DIR) / "font_data" / "mentor.ift");
    const std::size_t table = record.find("\x89PNG", record.find("IEND"));
    ASSERT_NE(table, std::string::npos);
    Put(dir_ / "widths.ift", record.substr(0, table) + zero);

    const std::string blend = TOCKLET_BLEND_TOOL, font = TOCKLET_FONT_TOOL;
    const std::string budget = "over the limit of 100000000 pixels (--max-pixels)";
    const struct {
        const std::string& tool;
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {blend, "normal zero.png small.png out.png", 1,
         "zero.png is 16384 \u00d7 16384 (268435456 pixels), " + budget},
        {blend, "normal small.png zero.png out.png", 1,
         "zero.png is 16384 \u00d7 16384 (268435456 pixels), " + budget},
        {blend, "normal small.png - out.png < zero.png", 1,
         "standard input is 16384 \u00d7 16384 (268435456 pixels), " + budget},
        // Within a raised budget, the sizes are compared before either image is decoded.
        {blend, "normal zero.png small.png out.png --max-pixels 300000000", 2,
         "the images differ in size: zero.png is 16384 \u00d7 16384, small.png is 4 \u00d7 4 "
         "(--at X,Y places one of any size)"},
        // --at lets the sizes differ, never the budget.
        {blend, "normal zero.png small.png out.png --at 1,1", 1,
         "zero.png is 16384 \u00d7 16384 (268435456 pixels), " + budget},
        {blend, "normal small.png small.png out.png --max-pixels 15", 1,
         "small.png is 4 \u00d7 4 (16 pixels), over the limit of 15 pixels (--max-pixels)"},
        {blend, "normal claim.png small.png out.png", 1,
         "claim.png: image is 60000 \u00d7 60000, over the limit of 16384 \u00d7 16384"},
        {font, "info sheet.ift", 1,
         "sheet.ift: Failed to read font (glyph sheet: image is 16384 \u00d7 16384, over the "
         "limit of 2048 \u00d7 2048)"},
        {font, "info widths.ift", 1,
         "widths.ift: Failed to read font (width table: Cannot read integer array: no valid PNG "
         "image (image is 16384 \u00d7 16384, over the limit of 256 \u00d7 256))"},
        {font, "measure builtin ab --max-pixels 14335", 1,
         "builtin: Failed to read font (glyph sheet: image is 128 \u00d7 112 (14336 pixels), "
         "over the limit of 14335 pixels)"},
        {font, "render builtin ab out.png --canvas 16384,16384", 1,
         "the canvas is 16384 \u00d7 16384 (268435456 pixels), " + budget},
        {font, "render builtin ab out.png --canvas 200,200 --max-pixels 20000", 1,
         "the canvas is 200 \u00d7 200 (40000 pixels), over the limit of 20000 pixels "
         "(--max-pixels)"},
        {font, "info claim.png", 1, "claim.png: Failed to read font"},
        // Standard input is read as the reader asks: an endless one is refused from its first
        // bytes, not held in memory first.
        {blend, "normal - small.png out.png < /dev/zero", 1, "standard input is not a PNG image"},
        {font, "info - < /dev/zero", 1, "standard input: Failed to read font"},
        // The character map of the built-in font (cells of 8 by 7) is larger than its sheet.
        {font, "sheet builtin out.png --max-pixels 14336", 1,
         "the character map is 257 \u00d7 321 (82497 pixels), over the limit of 14336 pixels "
         "(--max-pixels)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.tool, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, fs::path(c.tool).filename().string() + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "out.png"));
    }
    // The budget is a usage error below 1, and is there to be raised.
    ToolRun r = Tool(blend, "normal small.png small.png out.png --max-pixels 0");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--max-pixels"), std::string::npos) << r.err;
    r = Tool(blend, "normal small.png small.png out.png --max-pixels 16");
    EXPECT_EQ(r.status, 0) << r.err;
    // Within the budget, --at places an image of another size.
    Put(dir_ / "tiny.png", ZeroPng(2, 2, 6, 4));
    r = Tool(blend, "normal tiny.png small.png placed.png --at 3,3 --max-pixels 16");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "placed.png"));
    // Of a large SOURCE placed onto a small DEST only the part that lands there is kept as it is
    // decoded: the whole 9000 × 9000 image (324 MB) would not fit the address space.
    Put(dir_ / "large.png", ZeroPng(9000, 9000, 6, 4));
    r = Tool(blend, "normal large.png small.png large-placed.png --at -4000,-4000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "large-placed.png"));
    // An interlaced one too: its passes build only the rows that land whole, 9999 pixels wide,
    // where the whole 9999 × 9999 image (400 MB) would not fit.
    const std::string interlaced = ZeroPng(9999, 9999, 6, 4, true);
    ASSERT_EQ(interlaced[8 + 8 + 12], 1);  // the header's interlace method: Adam7
    Put(dir_ / "interlaced.png", interlaced);
    r = Tool(blend, "normal interlaced.png small.png interlaced-placed.png --at -5000,-5000");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "interlaced-placed.png"));

    // A sheet at the bound decodes within the same address space; one pixel wider is refused.
    const std::size_t sheet_end = record.find("IEND") + 8;
    Put(dir_ / "largest.ift",
        record.substr(0, 8) + ZeroPng(2048, 2048, 6, 4) + record.substr(sheet_end));
    Put(dir_ / "wider.ift",
        record.substr(0, 8) + ZeroPng(2049, 16, 6, 4) + record.substr(sheet_end));
    r = Tool(font, "info largest.ift");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("cell      128 x 128 pixels"), std::string::npos) << r.out;
    r = Tool(font, "info wider.ift");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tocklet-font: wider.ift: Failed to read font (glyph sheet: image is 2049 \u00d7 16, "
              "over the limit of 2048 \u00d7 2048)\n");
}

// DejaVu Sans with its unitsPerEm patched from 2048 to 16 in the head table: 760 KB whose
// glyphs come out 128 times their size. With `tiny_line`, the font's ascender, descender and line
// gap (hhea's, and OS/2's typographic and Windows ones) are also patched to a unit or none, so
// that the font's line fits a record and only its glyphs are too large.
std::string SmallEmDejaVu(bool tiny_line = false) {
    std::string font = Slurp("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (font.size() < 12) return {};
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(font[at]) << 8 |
                                        static_cast<unsigned char>(font[at + 1]));
    };
    const auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    const auto put16 = [&](std::size_t at, uint16_t value) {
        font[at] = static_cast<char>(value >> 8);
        font[at + 1] = static_cast<char>(value & 0xFF);
    };
    // Where each table starts, or 0 for none (or none inside the file with `length` bytes).
    const auto table = [&](const char* tag, std::size_t length) -> std::size_t {
        for (std::size_t i = 0, tables = u16(4); i < tables && 12 + 16 * i + 16 <= font.size();
             ++i) {
            const std::size_t record = 12 + 16 * i;
            if (font.compare(record, 4, tag) != 0) continue;
            const std::size_t at = u32(record + 8);
            return at + length <= font.size() ? at : 0;
        }
        return 0;
    };
    const std::size_t head = table("head", 20);
    if (head == 0 || u16(head + 18) != 2048) return {};
    put16(head + 18, 16);
    if (tiny_line) {
        const std::size_t hhea = table("hhea", 10), os2 = table("OS/2", 78);
        if (hhea == 0 || os2 == 0) return {};
        put16(hhea + 4, 1);       // ascender
        put16(hhea + 6, 0xFFFF);  // descender, -1
        put16(hhea + 8, 0);       // lineGap
        put16(os2 + 68, 1);       // sTypoAscender
        put16(os2 + 70, 0xFFFF);  // sTypoDescender, -1
        put16(os2 + 72, 0);       // sTypoLineGap
        put16(os2 + 74, 1);       // usWinAscent
        put16(os2 + 76, 1);       // usWinDescent
    }
    return font;
}

// Fonts and records that would take memory without bound are refused within 64 MB of address
// space: glyphs are checked from their metrics before they are drawn, a font file is read only up
// to its bound, and a record's texts only up to theirs.
TEST_F(LimitsTest, HostileFontsAndRecordsAreRefusedWithinSixtyFourMegabytes) {
    const std::string small_em = SmallEmDejaVu();
    ASSERT_FALSE(small_em.empty()) << "DejaVuSans.ttf is missing or not as expected: script/setup "
                                      "installs fonts-dejavu-core";
    Put(dir_ / "small_em.ttf", small_em);
    const std::string small_line = SmallEmDejaVu(true);
    ASSERT_FALSE(small_line.empty());
    Put(dir_ / "small_line.ttf", small_line);
    // The built-in record up to the end of its sheet: what follows on a pipe is its name.
    const std::string record = Slurp(fs::path(TOCKLET_SOURCE_DIR) / "font_data" / "mentor.ift");
    ASSERT_NE(record.find("IEND"), std::string::npos);
    Put(dir_ / "head.ift", record.substr(0, record.find("IEND") + 8));
    const std::string font = TOCKLET_FONT_TOOL;
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"import small_em.ttf out.ift --size 12", 1,
         "at 12 pixels the ascender and descender of small_em.ttf need a cell 1789 pixels high; a "
         "font record holds at most 128"},
        {"import small_em.ttf out.ift --size 256", 1,
         "at 256 pixels the ascender and descender of small_em.ttf need a cell 38144 pixels high; "
         "a font record holds at most 128"},
        // Its line fits, so each glyph is measured, and the first too large is refused before
        // it is drawn.
        {"import small_line.ttf out.ift --size 12", 1,
         "at 12 pixels the glyph of code 33 in small_line.ttf needs a cell of at least 384 by 1121 "
         "pixels; a font record holds at most 128 by 128"},
        {"import small_line.ttf out.ift --size 256", 1,
         "at 256 pixels the glyph of code 33 in small_line.ttf needs a cell of at least 8192 by "
         "23904 pixels; a font record holds at most 128 by 128"},
        {"import /dev/zero out.ift --size 12", 1,
         "/dev/zero is over the limit of 16777216 bytes for input that is not a regular file (a "
         "regular file may have 268435456)"},
        {"import - out.ift --size 12 < /dev/zero", 1,
         "standard input is over the limit of 16777216 bytes for input that is not a regular file "
         "(a regular file may have 268435456)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(font, c.args, 64);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tocklet-font: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir_ / "out.ift"));
    }
    // A record on a pipe whose name never ends.
    const std::string limit = SANITIZED ? "" : "ulimit -v 65536 && ";
    const ToolRun r = RunCommand("cd '" + dir_.string() + "' && (cat head.ift; yes) | { " + limit +
                                     "'" + font + "' info -; }",
                                 dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tocklet-font: standard input: Failed to read font (name: Cannot read inverted "
              "string: no end within 65536 bytes)\n");
}

// BMFont descriptors that would take memory without bound are refused within 64 MB of address
// space: attributes the reader does not use are passed over unstored, the descriptor is read only
// up to its bound, and the chars and kerning pairs it may hold are counted; a page is read only
// up to what a PNG of the page's size can need.
TEST_F(LimitsTest, HostileBMFontDescriptorsAreRefusedWithinSixtyFourMegabytes) {
    const std::string head =
        "info face=x size=8\ncommon lineHeight=8 base=6 scaleW=8 scaleH=8 pages=1\n";
    // Eleven million bytes of distinct empty attributes, then no page.
    std::string keys = "info ";
    for (int i = 0; keys.size() < 11'000'000; ++i)
        keys += "k" + std::to_string(i) + "= ";
    Put(dir_ / "keys.fnt", keys + "\n" + head);
    std::string chars = head + "page id=0 file=\"p.png\"\n";
    for (int i = 0; i <= 131072; ++i)
        chars += "char id=1\n";
    Put(dir_ / "chars.fnt", chars);
    std::string kernings = head + "page id=0 file=\"p.png\"\n";
    for (int i = 0; i <= 262144; ++i)
        kernings += "kerning first=1 second=2 amount=1\n";
    Put(dir_ / "kernings.fnt", kernings);
    Put(dir_ / "big.fnt", "info ");
    fs::resize_file(dir_ / "big.fnt", (std::size_t{16} << 20) + 1);
    Put(dir_ / "zero.fnt", head + "page id=0 file=\"zero.png\"\n");
    Put(dir_ / "zero.png", "");
    fs::resize_file(dir_ / "zero.png", std::size_t{1} << 30);
    const struct {
        std::string font, message;
    } cases[] = {
        {"keys.fnt", "keys.fnt: not a usable BMFont descriptor: page 0 is not named"},
        {"chars.fnt", "chars.fnt: not a usable BMFont descriptor: it holds more than 131072 chars"},
        {"kernings.fnt",
         "kernings.fnt: not a usable BMFont descriptor: it holds more than 262144 kerning pairs"},
        {"big.fnt", "big.fnt is over 16777216 bytes, too large for a font"},
        {"zero.fnt",
         "zero.fnt: not a usable BMFont descriptor: page 0 (zero.png): zero.png is over the limit "
         "of 1049112 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        const ToolRun r = Tool(TOCKLET_FONT_TOOL, "info " + c.font, 64);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tocklet-font: " + c.message + "\n");
    }
}

// A stack streams by bands of rows: two opaque 10000 × 10000 images (400 MB as RGBA each)
// composite within 64 MB of address space, with the bytes of the pairwise tool, which holds both
// whole. The sanitizer builds, which cannot run under an address-space limit and run far slower,
// check the same at 3000 × 3000.
TEST_F(LimitsTest, StacksCompositeInBoundedMemoryWithTheWholeImageBytes) {
    const uint32_t side = SANITIZED ? 3000 : 10000;
    Put(dir_ / "base.png", StripedPng(side, side, 1));
    Put(dir_ / "layer.png", StripedPng(side, side, 2));
    const std::string limit = SANITIZED ? "" : "ulimit -v 65536 && ";
    const ToolRun stack =
        RunCommand("cd '" + dir_.string() + "' && " + limit + "'" + TOCKLET_BLEND_TOOL +
                       "' compose base.png stack.png --layer layer.png --mode "
                       "multiply --opacity 70%",
                   dir_);
    ASSERT_EQ(stack.status, 0) << stack.err;
    EXPECT_EQ(stack.err, "") << "no progress line when standard error is no terminal";
    const ToolRun pair = RunCommand("cd '" + dir_.string() + "' && '" + TOCKLET_BLEND_TOOL +
                                        "' multiply layer.png base.png pair.png --strength 179",
                                    dir_);
    ASSERT_EQ(pair.status, 0) << pair.err;
    EXPECT_TRUE(Slurp(dir_ / "stack.png") == Slurp(dir_ / "pair.png"));
}

// A composite that runs over a second shows its progress on a terminal (script gives the tool
// one), rewriting one line and ending it; --quiet keeps it off.
TEST_F(LimitsTest, ProgressShowsOnATerminalUnlessQuiet) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "no script(1)";
    // Long enough to pass a second on any machine: some three seconds here.
    const uint32_t side = 8000;
    Put(dir_ / "base.png", StripedPng(side, side, 3));
    Put(dir_ / "layer.png", StripedPng(side, side, 4));
    const auto on_terminal = [&](const std::string& options) {
        return RunCommand("cd '" + dir_.string() + "' && script -qfec \"'" + TOCKLET_BLEND_TOOL +
                              "' compose base.png out.png --layer layer.png " + options +
                              "\" /dev/null",
                          dir_);
    };
    const ToolRun shown = on_terminal("");
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\rtocklet-blend compose: rows "), std::string::npos) << shown.out;
    const std::string last = "rows " + std::to_string(side) + " of " + std::to_string(side);
    EXPECT_NE(shown.out.find(last + " (100%)\r\n"), std::string::npos) << shown.out;
    const ToolRun quiet = on_terminal("--quiet");
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
}

// A file name is the system's bytes: an export PATH that is not UTF-8 names its files with the
// same bytes.
TEST_F(LimitsTest, ExportNamesItsFilesWithThePathsOwnBytes) {
    const ToolRun r = Tool(TOCKLET_FONT_TOOL, "export builtin 'caf\xe9.ift'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "caf\xe9.dat"));
    EXPECT_TRUE(fs::exists(dir_ / "caf\xe9.png"));
    EXPECT_FALSE(fs::exists(dir_ / "caf\xef\xbf\xbd.dat"));
}

}  // namespace
}  // namespace tocklet
