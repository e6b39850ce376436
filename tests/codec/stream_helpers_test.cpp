/*
 * Round-trips int arrays stored as PNG images, and texts stored as complemented bytes, through
 * streams held in memory. A test writes with a helper, then either checks raw bytes at fixed
 * offsets or moves the stream back and reads the value again. Reading starts at the stream's
 * current position, so a Seek must come between the two. Marker bytes placed after the data show
 * that a reader consumes its own field and nothing beyond it. Refusals are checked by message, by
 * exception type and by what is left in the stream.
 */
#include "tocklet/codec/stream_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tocklet/codec/png.h"

namespace tocklet {
namespace {

// The caller must make sure that four bytes exist from this offset, as nothing is checked here.
// Bytes 00 00 01 00 give 256.
uint32_t BigEndianAt(const std::vector<uint8_t>& d, std::size_t at) {
    return uint32_t{d[at]} << 24 | uint32_t{d[at + 1]} << 16 | uint32_t{d[at + 2]} << 8 | d[at + 3];
}

// Element i holds i, so a pixel's value tells which index it came from.
std::vector<int32_t> Counting(int n) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = i;
    return v;
}

// Accepts std::runtime_error and types derived from it; any other exception leaves this function
// and fails the test that called it. An empty part would match every message.
template <class F>
void ExpectRuntimeError(F&& call, const std::string& part_of_message) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(part_of_message), std::string::npos) << e.what();
    }
}

TEST(IntArrayTest, ShapeIsTheMostNearlySquarePairWiderThanTall) {
    struct Case {
        int count;
        uint32_t width, height;
    };
    // The height is the largest divisor not above the square root: 12 splits as 12 by 1, 6 by 2 or
    // 4 by 3, and 4 by 3 wins. A prime such as 7 leaves a single row.
    for (Case c : {Case{1, 1, 1}, Case{2, 2, 1}, Case{4, 2, 2}, Case{6, 3, 2}, Case{7, 7, 1},
                   Case{12, 4, 3}, Case{256, 16, 16}, Case{1000, 40, 25}}) {
        SCOPED_TRACE(c.count);
        auto s = std::make_shared<MemoryStream>();
        EXPECT_EQ(WriteIntArrayPNG(s, Counting(c.count)), 0);
        // Stops the case here if the output is too short for the fixed offsets read below, the
        // last of which is 25.
        ASSERT_GT(s->data().size(), 26u);
        // The width follows 8 signature bytes, 4 of chunk length and 4 of chunk type, hence offset
        // 16; the height is the next four bytes.
        EXPECT_EQ(BigEndianAt(s->data(), 16), c.width);
        EXPECT_EQ(BigEndianAt(s->data(), 20), c.height);
        EXPECT_EQ(s->data()[24], 8);  // bit depth
        EXPECT_EQ(s->data()[25], 6);  // RGBA
    }
}

TEST(IntArrayTest, ElementsAreComplementedPixelsInRowMajorOrder) {
    auto s = std::make_shared<MemoryStream>();
    WriteIntArrayPNG(s, Counting(256));
    s->Seek(0);
    auto image = ReadPNG(s);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFFFFFFFFu);  // 0 is opaque white
    // 256 elements make a 16 by 16 image, so column 1 of row 4 is element 4 * 16 + 1 = 65.
    // Column-major order would put 20 here.
    EXPECT_EQ(image->GetPixel(1, 4), ~65u);
    EXPECT_EQ(image->GetPixel(15, 15), ~255u);
    // Complements sit in alpha, red, green, blue in that order of significance.
    s = std::make_shared<MemoryStream>();
    WriteIntArrayPNG(s, {0x01020304});
    s->Seek(0);
    auto one = ReadPNG(s);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetPixel(0, 0), 0xFEFDFCFBu);
}

TEST(IntArrayTest, EveryValueComesBackUnchangedAndInOrder) {
    // The value -1 is stored as 0, a fully transparent pixel, and INT_MIN as 0x7FFFFFFF, so both
    // ends of the alpha range are covered.
    std::vector<int32_t> values = {0, 1, -1, INT_MIN, INT_MAX, 255, 256, 0x12345678, -0x12345678};
    uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1664525u + 1013904223u;  // every bit pattern is as likely as any other
        values.push_back(static_cast<int32_t>(x));
    }
    // All 1009 values, a prime count, give a single row; 6 gives 3 by 2 and 1 a single pixel.
    for (std::size_t n : {values.size(), std::size_t{6}, std::size_t{1}}) {
        SCOPED_TRACE(n);
        const std::vector<int32_t> array(values.begin(), values.begin() + n);
        auto s = std::make_shared<MemoryStream>();
        // Puts the image at position 1, so that reading has to work from where the stream stands
        // and not from its start.
        s->WriteU8(0x55);
        WriteIntArrayPNG(s, array);
        s->WriteU8(0xAA);
        s->Seek(1);
        EXPECT_EQ(ReadIntArrayPNG(s), array);
        EXPECT_EQ(s->ReadU8(), 0xAA);  // the stream is left right after the image
    }
}

TEST(IntArrayTest, AnImageFromAnotherWriterGivesOneElementPerPixel) {
    const PixelFormat formats[] = {PixelFormat::Grey8, PixelFormat::RGB24, PixelFormat::Alpha8,
                                   PixelFormat::BGRA32};
    for (PixelFormat f : formats) {
        SCOPED_TRACE(static_cast<int>(f));
        auto image = PixelBuffer::Create(3, 2, f);
        // The product wraps modulo 2^32: i = 1 gives 0x00804020, with alpha 0.
        for (int i = 0; i < 6; ++i)
            image->SetPixel(i % 3, i / 3, 0x80402010u * (i + 1));
        auto s = std::make_shared<MemoryStream>();
        ASSERT_EQ(WritePNG(s, image, 9), 1);
        s->Seek(0);
        const auto values = ReadIntArrayPNG(s);
        ASSERT_EQ(values.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            // Compared with what the image holds, not with the colour set, because a format such
            // as Grey8 cannot keep every channel.
            EXPECT_EQ(static_cast<uint32_t>(values[i]), ~image->GetPixel(i % 3, i / 3));
        }
    }
}

TEST(IntArrayTest, ArraysWithoutAnImageAreRefusedNotInvented) {
    const std::vector<uint8_t> not_png = {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '!'};
    auto closed = std::make_shared<MemoryStream>(not_png);
    ExpectRuntimeError([&] { ReadIntArrayPNG(closed); }, "no valid PNG");
    // The refusal also closes the stream, so a caller cannot go on to read it as something else.
    EXPECT_TRUE(closed->closed());

    auto s = std::make_shared<MemoryStream>();
    WriteIntArrayPNG(s, Counting(6));
    auto corrupt = s->data();
    // Offset 29 is 8 signature bytes, 4 of length, 4 of type and 13 of header data. One flipped
    // bit there leaves the header itself intact but no longer matching.
    corrupt[29] ^= 1;  // header checksum
    ExpectRuntimeError([&] { ReadIntArrayPNG(std::make_shared<MemoryStream>(corrupt)); },
                       "no valid PNG");
    ExpectRuntimeError([] { ReadIntArrayPNG(nullptr); }, "no stream");

    // A stream that ends inside the image is the stream's error, not a missing image.
    auto cut = std::make_shared<MemoryStream>(
        std::vector<uint8_t>(s->data().begin(), s->data().end() - 1));
    // Only the last byte of the closing chunk's checksum is gone, so even a loss this late must be
    // reported.
    EXPECT_THROW(ReadIntArrayPNG(cut), StreamReadError);
}

TEST(IntArrayTest, ArraysWithoutAnImageShapeAreRefusedBeforeWriting) {
    // 16411 is prime: one row wider than any image ReadPNG accepts.
    const std::pair<std::vector<int32_t>, const char*> cases[] = {
        {{}, "empty"},
        {std::vector<int32_t>(16411), "16411 by 1"},
    };
    for (const auto& [values, message] : cases) {
        SCOPED_TRACE(message);
        auto s = std::make_shared<MemoryStream>();
        // Named through a capture of its own: clang 14, which checks the names, cannot capture a
        // structured binding.
        ExpectRuntimeError([&s, &v = values] { WriteIntArrayPNG(s, v); }, message);
        // The shape is settled before the first byte goes out, so a refused array leaves no
        // partial image behind.
        EXPECT_TRUE(s->data().empty());
    }
    ExpectRuntimeError([] { WriteIntArrayPNG(nullptr, {1}); }, "no stream");
}

TEST(InvertedStringTest, EachCharacterIsOneComplementedByteThenZero) {
    struct Case {
        std::u16string text;
        std::vector<uint8_t> bytes;
    };
    // 'a' is 0x61 and its complement 0x9E. A zero character becomes 0xFF, so it can sit inside a
    // text without ending it. That text is built by count because a plain literal would stop at
    // the zero.
    const Case cases[] = {
        {u"abc", {0x9E, 0x9D, 0x9C, 0x00}},
        {u"", {0x00}},
        {std::u16string(1, u'\0'), {0xFF, 0x00}},
        {u"\u00FE", {0x01, 0x00}},
        {u"\u0141", {0xBE, 0x00}},  // low 8 bits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        auto s = std::make_shared<MemoryStream>();
        EXPECT_EQ(WriteInvertedString(s, c.text), 0);
        EXPECT_EQ(s->data(), c.bytes);
    }
}

TEST(InvertedStringTest, TextsComeBackInOrderAndLeaveTheStreamAfterTheirZero) {
    // Codes 0 to 254; 255 is left out because its complement is the terminating zero.
    std::u16string every_code;
    for (char16_t c = 0; c < 255; ++c)
        every_code.push_back(c);
    auto s = std::make_shared<MemoryStream>();
    WriteInvertedString(s, u"name");
    WriteInvertedString(s, u"");
    WriteInvertedString(s, every_code);
    WriteInvertedString(s, u"\u0141\u2041");
    s->WriteU8(0xAA);
    s->Seek(0);
    EXPECT_EQ(ReadInvertedString(s), u"name");
    EXPECT_EQ(ReadInvertedString(s), u"");
    EXPECT_EQ(ReadInvertedString(s), every_code);
    EXPECT_EQ(ReadInvertedString(s), u"AA");  // codes above 255 keep their low 8 bits
    EXPECT_EQ(s->ReadU8(), 0xAA);
}

TEST(InvertedStringTest, ACharacterThatWouldEndTheTextIsRefusedWithNothingWritten) {
    // Stored, its byte would be the terminator: the reader would stop there and read the rest
    // of the text as the next field.
    for (std::u16string text : {u"\u00FF", u"ab\u00FFcd", u"ab\u01FF"}) {
        SCOPED_TRACE(text.size());
        auto s = std::make_shared<MemoryStream>();
        ExpectRuntimeError([&] { WriteInvertedString(s, text); }, "low byte 255");
        // Even the valid "ab" before the refused character must not be written, so the whole text
        // has to be checked first.
        EXPECT_TRUE(s->data().empty());
    }
}

TEST(InvertedStringTest, AStreamThatEndsBeforeTheZeroIsTheStreamsError) {
    EXPECT_THROW(ReadInvertedString(std::make_shared<MemoryStream>(std::vector<uint8_t>{0x9E})),
                 StreamReadError);
    // An empty stream is not an empty text: that one still has its zero byte.
    EXPECT_THROW(ReadInvertedString(std::make_shared<MemoryStream>()), StreamReadError);
    ExpectRuntimeError([] { ReadInvertedString(nullptr); }, "no stream");
    ExpectRuntimeError([] { WriteInvertedString(nullptr, u"a"); }, "no stream");
}

// A bound on the bytes before the zero: a text of that many reads, one more is refused once the
// bound is read, and a stream that ends first is still the stream's error.
TEST(InvertedStringTest, ABoundedReadRefusesATextWithNoEndWithinTheBound) {
    // The bound counts the bytes before the zero, so length is what is compared with it, whether
    // or not a terminator follows.
    const auto bytes = [](std::size_t length, bool terminated) {
        std::vector<uint8_t> b(length, 0x9E);  // 'a' repeated
        if (terminated) b.push_back(0);
        return std::make_shared<MemoryStream>(b);
    };
    auto at_bound = bytes(5, true);
    EXPECT_EQ(ReadInvertedString(at_bound, 5), u"aaaaa");
    EXPECT_EQ(at_bound->position(), 6u);
    auto over = bytes(6, true);
    // Caught here rather than through ExpectRuntimeError, because the fault code and the exact
    // message matter too.
    try {
        ReadInvertedString(over, 5);
        ADD_FAILURE() << "no exception";
    } catch (const CodecError& e) {
        EXPECT_EQ(e.fault(), CodecFault::TooLarge);
        EXPECT_STREQ(e.what(), "Cannot read inverted string: no end within 5 bytes");
        EXPECT_EQ(over->position(), 6u);  // the bound and the byte past it, no more
    }
    EXPECT_THROW(ReadInvertedString(bytes(3, false), 5), StreamReadError);
    // With a bound of 0 the terminator may still be read, so the empty text passes.
    EXPECT_EQ(ReadInvertedString(bytes(0, true), 0), u"");
}

}  // namespace
}  // namespace tocklet
