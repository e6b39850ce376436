#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "font_fixture.h"
#include "tocklet/codec/png.h"
#include "tocklet/codec/stream_helpers.h"
#include "tocklet/font/font.h"

namespace tocklet {
namespace {

using fonttest::ExpectSameSheet;
using fonttest::MakeTestFont;

std::vector<uint8_t> Record(const Font& font) {
    auto stream = std::make_shared<MemoryStream>();
    font.Write(stream);
    return stream->data();
}

std::shared_ptr<Font> ReadBytes(std::vector<uint8_t> bytes) {
    return Font::Read(std::make_shared<MemoryStream>(std::move(bytes)));
}

TEST(FontRecord, WrittenFontReadsBackEqual) {
    auto font = MakeTestFont();
    font->name = u"Test Face";
    font->author = u"Someone";
    font->base = 5;
    font->top = 1;
    for (int c = 0; c < 256; ++c)
        font->charw[c] = c * 7919 - 1000000;  // any 32-bit values
    font->stagger = 3;
    font->setpixcolor(0xFF123456);

    auto stream = std::make_shared<MemoryStream>(Record(*font));
    stream->Seek(stream->data().size());
    stream->WriteExact("tail", 4);  // the reader must stop at the end of the record
    stream->Seek(0);
    const auto back = Font::Read(stream);
    EXPECT_EQ(stream->ReadU32(), 0x6C696174u);  // "tail"

    EXPECT_EQ(back->name, font->name);
    EXPECT_EQ(back->author, font->author);
    EXPECT_EQ(back->base, 5);
    EXPECT_EQ(back->top, 1);
    EXPECT_EQ(back->charh, font->charh);
    EXPECT_EQ(back->maxw, font->maxw);
    EXPECT_EQ(back->hspacing, font->hspacing);
    EXPECT_EQ(back->vspacing, font->vspacing);
    EXPECT_EQ(back->charw, font->charw);
    EXPECT_EQ(back->stagger, 0);
    EXPECT_EQ(back->pixrgb, 0u);
    EXPECT_EQ(back->usepixrgb, 0);
    EXPECT_EQ(back->image->FrameCount(), 256);
    EXPECT_EQ(back->image->FrameWidth(), 8);
    EXPECT_EQ(back->image->FrameHeight(), 7);
    EXPECT_EQ(back->image->flags(), 0);
    ExpectSameSheet(*font, *back);
}

TEST(FontRecord, BaseAndTopKeepTheirLow16Bits) {
    const struct {
        int32_t stored, read;
    } cases[] = {{-1, 65535}, {65536, 0}, {65537, 1}, {40000, 40000}};
    for (const auto& c : cases) {
        auto font = MakeTestFont();
        font->base = c.stored;
        font->top = c.stored;
        const auto back = ReadBytes(Record(*font));
        EXPECT_EQ(back->base, c.read) << c.stored;
        EXPECT_EQ(back->top, c.read) << c.stored;
    }
}

TEST(FontRecord, OlderMagicTakesBaseFromCharh) {
    auto font = MakeTestFont();
    font->charh = 9;
    font->base = 3;
    font->top = 4;
    std::vector<uint8_t> bytes = Record(*font);
    bytes.erase(bytes.begin() + 4, bytes.begin() + 8);  // no base and top in the older layout
    bytes[0] = 'f';
    const auto back = ReadBytes(bytes);
    EXPECT_EQ(back->base, 9);
    EXPECT_EQ(back->top, 0);
    EXPECT_EQ(back->charh, 9);
}

TEST(FontRecord, UnusableRecordsFailToRead) {
    auto font = MakeTestFont();
    const std::vector<uint8_t> good = Record(*font);

    // A record whose sheet field holds no image, and one whose width table is not 256 long.
    std::vector<uint8_t> no_sheet = {'g', 'o', 'n', 't', 5, 0, 0, 0};
    for (int i = 0; i < 64; ++i)
        no_sheet.push_back(uint8_t(i * 37));
    // The width table is the record's last field: replace it with one of 6 entries.
    auto table = std::make_shared<MemoryStream>();
    WriteIntArrayPNG(table, std::vector<int32_t>(font->charw.begin(), font->charw.end()));
    auto short_table = std::make_shared<MemoryStream>();
    short_table->WriteExact(good.data(), good.size() - table->data().size());
    WriteIntArrayPNG(short_table, {1, 2, 3, 4, 5, 6});

    // Valid records whose sheet is too small for cells of at least one pixel: the sheet field is
    // replaced by a PNG of w by h.
    auto good_stream = std::make_shared<MemoryStream>(good);
    good_stream->Seek(8);
    ASSERT_NE(ReadPNG(good_stream), nullptr);
    const std::size_t sheet_end = good_stream->position();
    const auto with_sheet = [&](int w, int h) {
        auto bytes = std::make_shared<MemoryStream>();
        bytes->WriteExact(good.data(), 8);
        WritePNG(bytes, PixelBuffer::Create(w, h, PixelFormat::RGBA32), 9);
        bytes->WriteExact(good.data() + sheet_end, good.size() - sheet_end);
        return bytes->data();
    };

    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"capital FONT magic", {'F', 'O', 'N', 'T', 0, 0, 0, 0}},
        {"zero magic", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"sheet field is not an image", no_sheet},
        {"width table of 6 entries", short_table->data()},
        {"sheet of 8 by 8", with_sheet(8, 8)},
        {"sheet of 15 by 112", with_sheet(15, 112)},
        {"sheet of 128 by 15", with_sheet(128, 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadBytes(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const FontReadError& e) {
            EXPECT_STREQ(e.what(), "Failed to read font");
        }
    }
}

TEST(FontRecord, BadMagicConsumesOnlyTheMagic) {
    auto stream = std::make_shared<MemoryStream>(std::vector<uint8_t>{'F', 'O', 'N', 'T', 1, 2});
    EXPECT_THROW(Font::Read(stream), FontReadError);
    EXPECT_EQ(stream->position(), 4u);
}

TEST(FontRecord, RecordCutShortRaisesTheStreamError) {
    const std::vector<uint8_t> good = Record(*MakeTestFont());
    // Inside base/top, the sheet, the texts, the metrics and the width table.
    for (const std::size_t keep :
         {std::size_t{5}, std::size_t{30}, good.size() / 2, good.size() - 200, good.size() - 1}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> cut(good.begin(), good.begin() + keep);
        EXPECT_THROW(ReadBytes(cut), StreamReadError);
    }
}

TEST(FontRecord, FontsThatCouldNotBeReadBackAreRefusedBeforeAnyByte) {
    auto empty_cells = MakeTestFont();
    empty_cells->image = Image::Cut(*PixelBuffer::Create(8, 8, PixelFormat::RGBA32), 0, 0, 16, 256);
    auto odd_name = MakeTestFont();
    odd_name->name = u"ab\u00ffc";  // would be stored as the terminator
    auto odd_author = MakeTestFont();
    odd_author->author = u"\u01ff";
    const struct {
        const char* what;
        std::shared_ptr<Font> font;
    } cases[] = {
        {"no sheet", std::make_shared<Font>()},
        {"empty glyph cells", empty_cells},
        {"name with code 255", odd_name},
        {"author with low 8 bits 255", odd_author},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stream = std::make_shared<MemoryStream>();
        EXPECT_THROW(c.font->Write(stream), FontWriteError);
        EXPECT_TRUE(stream->data().empty());
    }
}

class ReadFontFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentFont(nullptr);
        dir = std::filesystem::temp_directory_path() /
              ("tocklet_fontfile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        SetCurrentFont(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string WriteFile(const char* file, const std::u16string& name) {
        auto font = MakeTestFont();
        font->name = name;
        const auto bytes = Record(*font);
        const auto path = (dir / file).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(ReadFontFileTest, FirstFontReadBecomesCurrent) {
    const auto one = ReadFontFile(WriteFile("one.ift", u"One"));
    const auto two = ReadFontFile(WriteFile("two.ift", u"Two"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(two->name, u"Two");
    EXPECT_EQ(CurrentFont(), one);
}

TEST_F(ReadFontFileTest, MissingFileGivesNoneAndKeepsTheCurrentFont) {
    auto current = MakeTestFont();
    SetCurrentFont(current);
    EXPECT_EQ(ReadFontFile((dir / "absent.ift").string()), nullptr);
    EXPECT_EQ(CurrentFont(), current);
}

TEST_F(ReadFontFileTest, BadRecordRaisesAndSetsNothing) {
    const auto path = (dir / "bad.ift").string();
    std::ofstream(path, std::ios::binary) << "FONT and more";
    EXPECT_THROW(ReadFontFile(path), FontReadError);
    EXPECT_EQ(CurrentFont(), nullptr);
}

}  // namespace
}  // namespace tocklet
