/*
 * Checks what Font::Export leaves on disk and how the static comparison functions order fonts.
 * Export turns one path into two files, a .png with the glyph sheet and a .dat with the metrics,
 * and the tests inspect them in a temporary directory that the fixture creates before a test and
 * deletes after it. The two files fail differently: a sheet that cannot be written is skipped and
 * the result is still 0, while a .dat that cannot be created throws FontWriteError. The ordering
 * tests use no files.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <iterator>

#include "font_fixture.h"
#include "test_files.h"
#include "tocklet/codec/png.h"
#include "tocklet/font/font.h"
#include "tocklet/platform/list.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

using fonttest::MakeTestFont;
using testing::SlurpBytes;

// The compression level recorded in the zlib header of a PNG's first IDAT chunk: FLEVEL, the top
// two bits of its second byte (1 for levels 2 to 5, 3 for 7 to 9).
int ZlibLevelBits(const std::vector<uint8_t>& png) {
    // The chunk's data follows the four letters of its type, so idat + 4 is the first zlib byte
    // and idat + 5 the second. A second byte of 0x5E gives 1 and 0xDA gives 3. If the letters are
    // absent or the data is cut short, the result is -1.
    const std::string bytes(png.begin(), png.end());
    const std::size_t idat = bytes.find("IDAT");
    if (idat == std::string::npos || idat + 5 >= bytes.size()) return -1;
    return png[idat + 5] >> 6;
}

class FontExportTest : public ::testing::Test {
  protected:
    // The process id keeps test processes that run side by side out of each other's files. Export
    // does not create directories, so those it writes to must exist first.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tocklet_export_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "fonts");
        std::filesystem::create_directories(dir_ / "my.fonts");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(FontExportTest, ExtensionRuleNamesBothFiles) {
    const auto font = MakeTestFont();
    // An extension starts at the last dot of the file name; dots in directory names do not count.
    const struct {
        const char* path;
        const char* base;
    } cases[] = {
        {"fonts/clock.ift", "fonts/clock"},
        {"fonts/plain", "fonts/plain"},
        {"my.fonts/clock", "my.fonts/clock"},
        {"fonts/two.dots.ift", "fonts/two.dots"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(font->Export(BytesToText((dir_ / c.path).string())), 0);
        EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string(c.base) + ".png")));
        EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string(c.base) + ".dat")));
    }
    // This file would appear if "my.fonts/clock" were cut at the dot of its directory.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "my.png"));
}

TEST_F(FontExportTest, MetricsFileHoldsTheFieldsInItsOwnOrder) {
    auto font = MakeTestFont();
    font->name = u"Ab";
    font->author = u"";
    font->base = 5;
    font->top = 0;
    // A different width for each code reveals a shift in the table, and the first three, -3 to -1,
    // show that widths are stored signed.
    for (int c = 0; c < 256; ++c)
        font->charw[c] = c - 3;
    font->Export(BytesToText((dir_ / "fonts/m.ift").string()));

    const auto bytes = SlurpBytes(dir_ / "fonts/m.dat");
    // The magic and a 32-bit number take 8 bytes, then come the two strings, seven 32-bit fields
    // and 256 widths of 4 bytes: 1064 in all.
    ASSERT_EQ(bytes.size(), 8u + 3 + 1 + 28 + 1024);  // name "Ab" + 1, author "" + 1
    auto stream = std::make_shared<MemoryStream>(bytes);
    char magic[4];
    stream->ReadExact(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "SFNT");
    EXPECT_EQ(stream->ReadI32(), 1);
    // A character is stored as 255 minus its code, so 'A' becomes 190, and a plain 0 ends the
    // string. The empty author is just that 0.
    EXPECT_EQ(stream->ReadU8(), 255 - 'A');
    EXPECT_EQ(stream->ReadU8(), 255 - 'b');
    EXPECT_EQ(stream->ReadU8(), 0);
    EXPECT_EQ(stream->ReadU8(), 0);
    // The first four are maxw, charh, hspacing and vspacing, and the 5 is base.
    for (const int32_t expected : {8, 7, 1, 2, 0, 5, 0})
        EXPECT_EQ(stream->ReadI32(), expected);
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(stream->ReadI32(), c - 3) << c;

    // The sheet file is the rebuilt sheet.
    const auto png = ReadPNG(OpenStream((dir_ / "fonts/m.png").string(), StreamMode::Read));
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->width(), 128);
    EXPECT_EQ(png->height(), 112);
    // Code 65 is in column 65 % 16 = 1 and row 65 / 16 = 4 of the grid, so its cell starts at (8,
    // 28).
    EXPECT_EQ(png->GetPixel(8 + 3, 28 + 2), fonttest::TestGlyphPixel(65, 3, 2));
    // Saved at level 5: compare with the same sheet saved at 5 and at 9.
    const auto saved_at = [&](int level) {
        const auto path = dir_ / ("level" + std::to_string(level) + ".png");
        EXPECT_TRUE(SavePNGFile(path.string(), font->constructpixmap(), level));
        return ZlibLevelBits(SlurpBytes(path));
    };
    // The comparison after this one says something only if the two levels leave different bits.
    ASSERT_NE(saved_at(5), saved_at(9));
    EXPECT_EQ(ZlibLevelBits(SlurpBytes(dir_ / "fonts/m.png")), saved_at(5));
}

TEST_F(FontExportTest, MetricsFileThatCannotBeCreatedIsAnErrorNamingIt) {
    const auto font = MakeTestFont();
    const auto target = (dir_ / "missing/clock.ift").string();
    try {
        font->Export(BytesToText(target));
        FAIL() << "no exception";
    } catch (const FontWriteError& e) {
        // The message has to name the .dat file that failed, not the .ift path passed in.
        EXPECT_NE(std::string(e.what()).find((dir_ / "missing/clock.dat").string()),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(FontExportTest, SheetThatCannotBeWrittenIsSkipped) {
    // A directory of that name blocks the sheet whatever permissions the test runs with.
    std::filesystem::create_directories(dir_ / "fonts/blocked.png");  // in the sheet file's way
    EXPECT_EQ(MakeTestFont()->Export(BytesToText((dir_ / "fonts/blocked.ift").string())), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "fonts/blocked.png"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "fonts/blocked.png"));
    // Name and author take 8 bytes each: the seven characters they hold by default and the closing
    // 0.
    EXPECT_EQ(SlurpBytes(dir_ / "fonts/blocked.dat").size(), 8u + 8 + 8 + 28 + 1024);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "fonts"),
                            std::filesystem::directory_iterator()),
              2);  // the metrics file and the directory, no temporary file
}

TEST_F(FontExportTest, FontWithoutSheetStillWritesTheMetrics) {
    Font bare;
    bare.Export(BytesToText((dir_ / "fonts/bare.ift").string()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "fonts/bare.png"));
    EXPECT_EQ(SlurpBytes(dir_ / "fonts/bare.dat").size(), 8u + 8 + 8 + 28 + 1024);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "fonts"),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left beside it
}

// Puts the whole width sum in charw[0] and leaves the other widths at their initial 0, which is
// enough where only the sum counts.
Font WithMetrics(int32_t charh, int32_t vspacing, int32_t hspacing, int32_t width_sum,
                 const char16_t* name = u"", const char16_t* author = u"") {
    Font f;
    f.charh = charh;
    f.vspacing = vspacing;
    f.hspacing = hspacing;
    f.charw[0] = width_sum;
    f.name = name;
    f.author = author;
    return f;
}

TEST(FontOrdering, ComparesizeUsesTheFloatSizeKey) {
    // The key is trunc((charh + vspacing) * (hspacing + width sum / 255)). The quotient keeps its
    // fraction: integer division would give 5 for both 1300 and 1310 and make them equal. A sum of
    // -255 gives 9 * -1 = -9, which sorts below 0.
    const struct {
        Font a, b;
        int expected;
    } cases[] = {
        // trunc(9 * (1 + 1275/255)) = 54 and trunc(9 * (1 + 1276/255)) = 54: equal.
        {WithMetrics(7, 2, 1, 1275), WithMetrics(7, 2, 1, 1276), 0},
        // 9 * (1 + 1300/255) = 54.88 -> 54; 9 * (1 + 1310/255) = 55.2 -> 55.
        {WithMetrics(7, 2, 1, 1300), WithMetrics(7, 2, 1, 1310), -1},
        {WithMetrics(8, 2, 1, 1275), WithMetrics(7, 2, 1, 1275), 1},
        {WithMetrics(7, 2, 0, -255), WithMetrics(7, 2, 0, 0), -1},
        // 9 * (0 + 255/255) = 9 against 9 * 1: equal (a divisor of 256 would give 8).
        {WithMetrics(7, 2, 0, 255), WithMetrics(7, 2, 1, 0), 0},
        // 9 * (254/255) = 8.96 -> 8.
        {WithMetrics(7, 2, 0, 254), WithMetrics(7, 2, 1, 0), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Font::comparesize(c.a, c.b), c.expected);
        // Swapping the fonts must flip the sign, and equal keys must give 0 both ways.
        EXPECT_EQ(Font::comparesize(c.b, c.a), -c.expected);
    }
}

TEST(FontOrdering, NamesAndAuthorsCompareByCodeUnits) {
    const Font abc_cap = WithMetrics(0, 0, 0, 0, u"Abc", u"Same");
    const Font abc = WithMetrics(0, 0, 0, 0, u"abc", u"Same");
    const Font ab = WithMetrics(0, 0, 0, 0, u"ab", u"Other");
    EXPECT_EQ(Font::comparename(abc_cap, abc), -1);  // 'A' is 65, 'a' 97
    EXPECT_EQ(Font::comparename(abc, abc_cap), 1);
    EXPECT_EQ(Font::comparename(ab, abc), -1);  // a prefix is smaller
    EXPECT_EQ(Font::comparename(abc, abc), 0);
    // Equal authors answer 1 in both orders.
    EXPECT_EQ(Font::compareauthor(abc, abc_cap), 1);
    EXPECT_EQ(Font::compareauthor(abc_cap, abc), 1);
    // 'O' is 79 and 'S' is 83, so "Other" comes before "Same".
    EXPECT_EQ(Font::compareauthor(ab, abc), -1);
    EXPECT_EQ(Font::compareauthor(abc, ab), 1);
}

TEST(FontOrdering, SortsAListOfFonts) {
    std::vector<std::shared_ptr<Font>> fonts;
    for (const char16_t* name : {u"delta", u"Alpha", u"charlie", u"bravo"}) {
        fonts.push_back(std::make_shared<Font>(WithMetrics(0, 0, 0, 0, name)));
    }
    // The comparison is three-way, with a negative result putting a first. "Alpha" leads because
    // its capital, 65, is below the lower-case letters.
    SortList(fonts, [](const auto& a, const auto& b) { return Font::comparename(*a, *b); });
    std::u16string order;
    for (const auto& f : fonts)
        order += f->name + u" ";
    EXPECT_EQ(order, u"Alpha bravo charlie delta ");
}

}  // namespace
}  // namespace tocklet
