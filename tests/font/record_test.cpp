/*
 * Checks the byte layout of a font record and how Font::Read and Font::Write treat good, damaged
 * and shortened ones. A record holds the magic, base and top in 16 bits each, the glyph sheet as a
 * PNG from byte 8, name and author as inverted bytes each closed by a 0, 17 bytes of metrics, and
 * the width table as a PNG. Tests write a fixture font with Record, patch or cut the bytes, and
 * read them back. The last group reads files and watches the current font, which is state shared
 * between tests.
 */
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
    // The widths run from -1000000 to 1019345, so negative ones and ones beyond 16 bits both make
    // the trip.
    for (int c = 0; c < 256; ++c)
        font->charw[c] = c * 7919 - 1000000;  // any 32-bit values
    font->stagger = 3;
    font->setpixcolor(0xFF123456);

    auto stream = std::make_shared<MemoryStream>(Record(*font));
    stream->Seek(stream->data().size());
    stream->WriteExact("tail", 4);  // the reader must stop at the end of the record
    stream->Seek(0);
    const auto back = Font::Read(stream);
    // ReadU32 takes the lowest byte first, so 't' (0x74) ends up at the right. Any byte read too
    // many or too few would change the value.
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
    // Stagger and the colour set with setpixcolor are not part of a record, so they come back as 0
    // although the written font had them.
    EXPECT_EQ(back->stagger, 0);
    EXPECT_EQ(back->pixrgb, 0u);
    EXPECT_EQ(back->usepixrgb, 0);
    EXPECT_EQ(back->image->FrameCount(), 256);
    EXPECT_EQ(back->image->FrameWidth(), 8);
    EXPECT_EQ(back->image->FrameHeight(), 7);
    EXPECT_EQ(back->image->flags(), 0);
    ExpectSameSheet(*font, *back);
}

// Both are stored as unsigned 16-bit numbers: 65537 loses its bit 16 and gives 1, and -1 comes
// back as 65535. The 40000 shows that the reader doesn't extend the sign, which would give -25536.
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

// The magic "font" marks a layout in which the sheet follows the magic directly. Base is then
// taken from charh and top is 0. The fixture's charh and base differ, 9 and 3, so the result shows
// which of them was used.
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

// All of these fail with FontReadError and the same fixed text from what(); the detail is in
// reason(), which the test of endless names looks at.
TEST(FontRecord, UnusableRecordsFailToRead) {
    auto font = MakeTestFont();
    const std::vector<uint8_t> good = Record(*font);

    // A record whose sheet field holds no image, and one whose width table is not 256 long.
    std::vector<uint8_t> no_sheet = {'g', 'o', 'n', 't', 5, 0, 0, 0};
    // The first of these bytes is 0, while a PNG starts with 0x89, so the sheet field fails at
    // once.
    for (int i = 0; i < 64; ++i)
        no_sheet.push_back(uint8_t(i * 37));
    // The width table is the record's last field: replace it with one of 6 entries.
    auto table = std::make_shared<MemoryStream>();
    // Encoding the same widths again gives a PNG as long as the one inside the record, which tells
    // where that last field starts. This holds only while Font::Write encodes the table in the
    // same way.
    WriteIntArrayPNG(table, std::vector<int32_t>(font->charw.begin(), font->charw.end()));
    auto short_table = std::make_shared<MemoryStream>();
    short_table->WriteExact(good.data(), good.size() - table->data().size());
    WriteIntArrayPNG(short_table, {1, 2, 3, 4, 5, 6});

    // Valid records whose sheet is too small for cells of at least one pixel: the sheet field is
    // replaced by a PNG of w by h.
    auto good_stream = std::make_shared<MemoryStream>(good);
    good_stream->Seek(8);
    // ReadPNG stops right behind the image, so the position afterwards is where the name begins.
    ASSERT_NE(ReadPNG(good_stream), nullptr);
    const std::size_t sheet_end = good_stream->position();
    // Joins the first 8 bytes, a new sheet and everything behind the old one. A sheet is divided
    // into 16 columns and 16 rows in whole pixels: 15 by 112 gives cells of 0 by 7, and 128 by 15
    // gives cells of 8 by 0.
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

// The width table may have any shape of 256 pixels; it is read row by row.
TEST(FontRecord, AWidthTableOfAnotherShapeOf256PixelsReads) {
    auto font = MakeTestFont();
    for (int code = 0; code < 256; ++code)
        font->charw[code] = code % 13 - 3;
    const std::vector<uint8_t> good = Record(*font);
    auto table = std::make_shared<MemoryStream>();
    WriteIntArrayPNG(table, std::vector<int32_t>(font->charw.begin(), font->charw.end()));
    for (const auto& [w, h] : {std::pair{32, 8}, {256, 1}, {1, 256}}) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32);
        // A pixel holds the width with all its bits inverted: code 0 has width -3, stored as 2. In
        // the 32 by 8 table, code 87 lands in column 87 % 32 = 23 of row 87 / 32 = 2.
        for (int i = 0; i < 256; ++i)
            pixels->SetPixel(i % w, i / w, ~static_cast<uint32_t>(font->charw[i]));
        auto record = std::make_shared<MemoryStream>();
        record->WriteExact(good.data(), good.size() - table->data().size());
        ASSERT_EQ(WritePNG(record, pixels, 9), 1);
        record->Seek(0);
        EXPECT_EQ(Font::Read(record)->charw, font->charw);
    }
}

// A stream that gives its bytes and then an endless run of one byte, and does not know its
// length, as a pipe does not.
class EndlessStream : public Stream {
  public:
    EndlessStream(std::vector<uint8_t> start, uint8_t then)
        : start_(std::move(start)), then_(then) {}
    // Fills every request completely and counts it, so read() tells how many bytes the reader
    // asked for, including any it took ahead and dropped. It never reports an end, so only a bound
    // in the reader stops the reading.
    std::size_t ReadSome(void* dst, std::size_t n) override {
        auto* out = static_cast<uint8_t*>(dst);
        for (std::size_t i = 0; i < n; ++i, ++read_)
            out[i] = read_ < start_.size() ? start_[read_] : then_;
        return n;
    }
    std::size_t WriteSome(const void*, std::size_t) override { return 0; }
    std::size_t read() const { return read_; }

  private:
    std::vector<uint8_t> start_;
    uint8_t then_;
    std::size_t read_ = 0;
};

// A name or author without its end is read no further than its bound: the rest of a file, or
// FONT_MAX_STREAM_TEXT from a stream that does not know its length.
TEST(FontRecord, ANameWithoutItsEndIsReadOnlyToItsBound) {
    const std::vector<uint8_t> good = Record(*MakeTestFont());
    auto sheet = std::make_shared<MemoryStream>(good);
    sheet->Seek(8);
    ASSERT_NE(ReadPNG(sheet), nullptr);
    // Everything up to the end of the sheet, so that the next byte the reader takes is the name's
    // first.
    const std::vector<uint8_t> head(good.begin(), good.begin() + sheet->position());
    std::vector<uint8_t> named_head = head;
    named_head.push_back(0);  // an empty name, then an endless author
    for (const auto& [field, start] : {std::pair{"name", head}, {"author", named_head}}) {
        SCOPED_TRACE(field);
        // 0x9E is 'a' (0x61) inverted, so the run reads as ordinary letters and never holds the 0
        // that ends a string.
        auto endless = std::make_shared<EndlessStream>(start, 0x9E);
        try {
            Font::Read(endless);
            ADD_FAILURE() << "no exception";
        } catch (const FontReadError& e) {
            EXPECT_EQ(std::string(e.reason()), std::string(field) +
                                                   ": Cannot read inverted string: no end within "
                                                   "65536 bytes");
        }
        // One byte more than the bound: after 65536 characters the next byte could still be the
        // end, so it is read too. The equality would also fail if the PNG reader took bytes behind
        // the image.
        EXPECT_EQ(endless->read(), start.size() + FONT_MAX_STREAM_TEXT + 1);
    }
    // From memory, a name as long as the rest of the record reads; one without its end is the
    // record cut short.
    std::vector<uint8_t> long_name = head;
    long_name.insert(long_name.end(), 3 * FONT_MAX_STREAM_TEXT, 0x9E);
    // The run goes in front of the fixture's own name, whose end byte closes both, so the two
    // lengths add up.
    long_name.insert(long_name.end(), good.begin() + static_cast<std::ptrdiff_t>(head.size()),
                     good.end());
    EXPECT_EQ(ReadBytes(long_name)->name.size(),
              3 * FONT_MAX_STREAM_TEXT + MakeTestFont()->name.size());
    // Cuts the record inside the run. This stream knows its length, so running out of bytes is
    // reported as a short read and not as a name over its bound.
    long_name.resize(head.size() + FONT_MAX_STREAM_TEXT);
    EXPECT_THROW(ReadBytes(long_name), StreamReadError);
}

// The magic is judged before anything more is read, and its 4 bytes are not put back.
TEST(FontRecord, BadMagicConsumesOnlyTheMagic) {
    auto stream = std::make_shared<MemoryStream>(std::vector<uint8_t>{'F', 'O', 'N', 'T', 1, 2});
    EXPECT_THROW(Font::Read(stream), FontReadError);
    EXPECT_EQ(stream->position(), 4u);
}

TEST(FontRecord, RecordCutShortRaisesTheStreamErrorNamingTheField) {
    const auto font = MakeTestFont();
    const std::vector<uint8_t> good = Record(*font);
    auto sheet = std::make_shared<MemoryStream>(good);
    sheet->Seek(8);
    ASSERT_NE(ReadPNG(sheet), nullptr);
    // Each string takes one byte a character and one for its end. The cut at name + 1 below keeps
    // one character without the end, so the fixture's name must not be empty: that cut would then
    // fall in the author.
    const std::size_t name = sheet->position(), author = name + font->name.size() + 1;
    const std::size_t metrics = author + font->author.size() + 1;
    // Cuts fall inside a field or exactly at its start. Keeping 5 bytes leaves one of the four for
    // base and top; metrics + 16 lacks the last metrics byte; metrics + 17 has all of them and
    // nothing of the width table.
    const struct {
        std::size_t keep;
        const char* field;
    } cases[] = {
        {2, "magic"},
        {5, "base and top"},
        {30, "glyph sheet"},
        {name + 1, "name"},
        {author, "author"},
        {metrics + 3, "metrics"},
        {metrics + 16, "metrics"},
        {metrics + 17, "width table"},
        {good.size() - 1, "width table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const std::vector<uint8_t> cut(good.begin(),
                                       good.begin() + static_cast<std::ptrdiff_t>(c.keep));
        try {
            ReadBytes(cut);
            ADD_FAILURE() << "no exception";
        } catch (const FontCutShortError& e) {
            EXPECT_STREQ(e.what(), "Error reading from stream");
            EXPECT_STREQ(e.field(), c.field);
        }
    }
}

// Write has to check the whole font before its first byte goes out; otherwise a refused font would
// leave part of a record in the stream.
TEST(FontRecord, FontsThatCouldNotBeReadBackAreRefusedBeforeAnyByte) {
    auto empty_cells = MakeTestFont();
    // Cutting 8 pixels into 16 columns leaves cells without any pixels.
    empty_cells->image = Image::Cut(*PixelBuffer::Create(8, 8, PixelFormat::RGBA32), 0, 0, 16, 256);
    auto odd_name = MakeTestFont();
    odd_name->name = u"ab\u00ffc";  // would be stored as the terminator
    auto odd_author = MakeTestFont();
    // Only the low 8 bits of a character are stored, inverted: 0x1FF keeps 0xFF, which becomes 0,
    // the byte that ends the string.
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

// Gives each test its own files and no current font. The directory carries the process id, so test
// processes running at the same time don't share it. The current font outlives a test, so it is
// cleared on both sides; one left set would make the result depend on the order of the tests.
class ReadFontFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetCurrentFont(nullptr);
        dir_ = std::filesystem::temp_directory_path() /
               ("tocklet_fontfile_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        SetCurrentFont(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string WriteFile(const char* file, const std::u16string& name) {
        auto font = MakeTestFont();
        font->name = name;
        const auto bytes = Record(*font);
        const auto path = (dir_ / file).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::filesystem::path dir_;
};

// Reading a file sets the current font only while there is none, so the second read leaves the
// first font in place.
TEST_F(ReadFontFileTest, FirstFontReadBecomesCurrent) {
    const auto one = ReadFontFile(WriteFile("one.ift", u"One"));
    const auto two = ReadFontFile(WriteFile("two.ift", u"Two"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(two->name, u"Two");
    EXPECT_EQ(CurrentFont(), one);
}

// A file that isn't there gives a null result, while one that is there with a bad record throws,
// as the next test shows.
TEST_F(ReadFontFileTest, MissingFileGivesNoneAndKeepsTheCurrentFont) {
    auto current = MakeTestFont();
    SetCurrentFont(current);
    EXPECT_EQ(ReadFontFile((dir_ / "absent.ift").string()), nullptr);
    EXPECT_EQ(CurrentFont(), current);
}

// The read throws before any font becomes current, so the null from SetUp remains.
TEST_F(ReadFontFileTest, BadRecordRaisesAndSetsNothing) {
    const auto path = (dir_ / "bad.ift").string();
    std::ofstream(path, std::ios::binary) << "FONT and more";
    EXPECT_THROW(ReadFontFile(path), FontReadError);
    EXPECT_EQ(CurrentFont(), nullptr);
}

}  // namespace
}  // namespace tocklet
