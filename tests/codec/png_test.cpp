/*
 * Exercises the PNG codec through its public calls: writing and reading buffers in memory,
 * streaming several fields through one stream, refusing bad or oversized input, reading by header,
 * image or region, and saving to disk. Helpers at the top build predictable pixels, run them
 * through an in-memory stream and compare the results pixel by pixel. Files the encoder would not
 * produce come from MakePng or from patching single bytes of a good file at known offsets. The
 * tests keep three outcomes apart: a null or 0 result with a reason in CodecError, an exception
 * that belongs to the stream, and success. Tests that touch the disk share a fixture giving each
 * its own directory.
 */
#include "tocklet/codec/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "codec/png_files.h"
#include "test_files.h"

namespace tocklet {
namespace {

using testing::MakePng;

// A buffer whose pixels all differ in every channel the format keeps.
std::shared_ptr<PixelBuffer> Pattern(PixelFormat format, int width, int height) {
    auto p = PixelBuffer::Create(width, height, format, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t i = static_cast<uint32_t>(y * width + x);
            // The odd multipliers take each channel through 256 distinct values before it repeats,
            // each from a different start, so swapped channels or shifted rows show up. Pixel 0 is
            // 0x07010305 and pixel 1 is 0x3C1E4A12, in the order alpha, red, green, blue.
            p->SetPixel(x, y,
                        ((i * 53u + 7u) & 255u) << 24 | ((i * 29u + 1u) & 255u) << 16 |
                            ((i * 71u + 3u) & 255u) << 8 | ((i * 13u + 5u) & 255u));
        }
    }
    return p;
}

// Writes into a new stream, so the result holds the PNG and nothing else, and offsets into it are
// offsets into the file. The bytes are returned by value because the stream dies with the call.
std::vector<uint8_t> Encode(const std::shared_ptr<PixelBuffer>& p, int level = 9) {
    auto s = std::make_shared<MemoryStream>();
    EXPECT_EQ(WritePNG(s, p, level), 1);
    return s->data();
}

// Reads from a new stream positioned at the first byte and drops the reason for a failure. Tests
// that need the CodecError or the stream's state afterwards call ReadPNG themselves.
std::shared_ptr<PixelBuffer> Decode(std::vector<uint8_t> bytes) {
    return ReadPNG(std::make_shared<MemoryStream>(std::move(bytes)));
}

// Compares through GetPixel, which gives one 32-bit colour whatever the storage, so a BGR 24
// original can be checked against the RGB 24 buffer read back. The sizes come first because the
// loop indexes both buffers by the expected size. A failed ASSERT leaves only this helper; the
// calling test goes on.
void ExpectSamePixels(const PixelBuffer& expected, const PixelBuffer& actual) {
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            ASSERT_EQ(actual.GetPixel(x, y), expected.GetPixel(x, y)) << "at " << x << "," << y;
        }
    }
}

const char* Name(PixelFormat f) {
    // Indexed by the enumerator's numeric value, so the strings must stay in the order of
    // PixelFormat and a new format needs an entry here.
    static const char* const NAMES[] = {"grey 8", "alpha 8", "BGR 24",
                                        "RGB 24", "BGRA 32", "RGBA 32"};
    return NAMES[static_cast<int>(f)];
}

TEST(PngTest, EveryFormatRoundTripsThroughItsColourType) {
    // The format read back can differ from the one written, since a PNG stores red first and has
    // no alpha-only type. BGR 24 therefore returns as RGB 24, and Alpha 8 as RGBA 32.
    struct Case {
        PixelFormat written;
        int colour_type;  // in the file's header
        PixelFormat read;
    };
    const Case cases[] = {
        {PixelFormat::Grey8, 0, PixelFormat::Grey8},
        {PixelFormat::RGB24, 2, PixelFormat::RGB24},
        {PixelFormat::BGR24, 2, PixelFormat::RGB24},
        {PixelFormat::RGBA32, 6, PixelFormat::RGBA32},
        {PixelFormat::BGRA32, 6, PixelFormat::RGBA32},
        {PixelFormat::Alpha8, 6, PixelFormat::RGBA32},  // white with the buffer's alpha
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.written));
        // 5 pixels wide: rows of 3-byte and 1-byte formats are padded to 4 bytes.
        auto original = Pattern(c.written, 5, 3);
        // The copy covers whole rows with their padding: for RGB 24 a row is 15 bytes of pixels in
        // a pitch of 16, so 48 bytes are kept for the comparison after encoding.
        const auto before =
            std::vector<uint8_t>(original->data(), original->data() + original->pitch() * 3);
        const auto bytes = Encode(original);
        ASSERT_GT(bytes.size(), 26u);
        // The offset follows from the fixed start of a PNG: 8 bytes of signature, 4 of chunk
        // length, 4 of chunk type, 4 of width and 4 of height put the bit depth at 24. Colour
        // type, compression, filter and interlace methods follow in bytes 25 to 28.
        EXPECT_EQ(bytes[24], 8);  // bit depth
        EXPECT_EQ(bytes[25], c.colour_type);
        EXPECT_EQ(bytes[28], 0);  // not interlaced
        // The byte swap of BGR formats happens on libpng's copy, never on the caller's pixels.
        EXPECT_EQ(std::vector<uint8_t>(original->data(), original->data() + before.size()), before);

        auto read = Decode(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->format(), c.read) << Name(read->format());
        EXPECT_EQ(read->alignment(), 4);
        ExpectSamePixels(*original, *read);
    }
}

// Images over 16 MiB are decoded into rows allocated as data arrives and copied at the end.
TEST(PngTest, ALargeImageRoundTripsLikeASmallOne) {
    // 2051 by 2049 pixels of 4 bytes are 16,809,996 bytes, just above the 16,777,216 of 16 MiB. A
    // smaller image would no longer reach the path this test is for.
    auto original = Pattern(PixelFormat::RGBA32, 2051, 2049);
    // PNG compression is lossless, so the low level changes only the time and the file size, not
    // the pixels compared below.
    auto read = Decode(Encode(original, 1));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->format(), PixelFormat::RGBA32);
    ExpectSamePixels(*original, *read);
}

TEST(PngTest, CompressionLevelIsClampedIntoZeroToNine) {
    // Pseudo-random pixels of four shades: compressible, yet levels 8 and 9 pack them differently.
    auto image = PixelBuffer::Create(64, 64, PixelFormat::RGBA32);
    // The fixed seed makes the sequence, and with it each encoded file, the same on every run.
    uint32_t x = 1;
    for (int i = 0; i < 64 * 64; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top two bits of x give a shade from 0 to 3, and the multiplication copies it into
        // all four channels: shade 2 becomes 0x02020202.
        image->SetPixel(i % 64, i / 64, 0x01010101u * (x >> 30));
    }
    const auto level0 = Encode(image, 0);
    const auto level9 = Encode(image, 9);
    // Shows that the level reaches the compressor at all; if it were ignored, the equalities below
    // would hold without any clamping.
    EXPECT_GT(level0.size(), level9.size());
    ASSERT_NE(Encode(image, 8), level9);  // so a clamp to 8 would show
    // Levels just outside the range and at the ends of int must give the very bytes of the nearest
    // valid level, so the files are compared whole rather than by size.
    EXPECT_EQ(Encode(image, -3), level0);
    EXPECT_EQ(Encode(image, INT_MIN), level0);
    EXPECT_EQ(Encode(image, 12), level9);
    EXPECT_EQ(Encode(image, INT_MAX), level9);
}

// The stream holds a marker byte, two images and another marker byte. Writer and reader must both
// start at the current position and stop exactly at the end of their image, or the fields after it
// would be lost.
TEST(PngTest, ThePngIsOneFieldAmongOthersInTheStream) {
    auto first = Pattern(PixelFormat::RGBA32, 3, 2);
    auto second = Pattern(PixelFormat::Grey8, 4, 4);
    auto s = std::make_shared<MemoryStream>();
    s->WriteU8(0x55);
    ASSERT_EQ(WritePNG(s, first, 9), 1);
    // The offset just past the first image, used both to find its last chunk in the raw bytes and
    // to check where the first read stops.
    const std::size_t first_end = s->position();
    ASSERT_EQ(WritePNG(s, second, 9), 1);
    s->WriteU8(0xAA);

    // Each image ends with its IEND chunk, and what follows starts right after it.
    const uint8_t iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    const auto& d = s->data();
    // An IEND chunk carries no data, so its 12 bytes of length, type and checksum are the same in
    // each PNG and can be compared literally.
    EXPECT_EQ(std::vector<uint8_t>(d.begin() + first_end - 12, d.begin() + first_end),
              std::vector<uint8_t>(std::begin(iend), std::end(iend)));
    // 0x89 is the first byte of the PNG signature: the second image begins with no gap.
    EXPECT_EQ(d[first_end], 0x89);
    // The range stops one byte before the end because the last byte is the 0xAA marker.
    EXPECT_EQ(std::vector<uint8_t>(d.end() - 13, d.end() - 1),
              std::vector<uint8_t>(std::begin(iend), std::end(iend)));

    // Writing left the position at the end, so the reads need it moved back to the start.
    s->Seek(0);
    EXPECT_EQ(s->ReadU8(), 0x55);
    auto a = ReadPNG(s);
    // A decoder that buffered ahead would leave the position beyond the image and break the second
    // read.
    EXPECT_EQ(s->position(), first_end);
    auto b = ReadPNG(s);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ExpectSamePixels(*first, *a);
    ExpectSamePixels(*second, *b);
    EXPECT_EQ(s->ReadU8(), 0xAA);
    EXPECT_FALSE(s->closed());
}

// The decoder widens small samples, cuts 16-bit samples to 8 and resolves palettes and
// transparency before it picks a pixel format. The format thus depends on what the expanded pixels
// hold, and not only on the colour type in the header.
TEST(PngTest, DecodingFollowsTheColourTypeAfterExpansion) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        PixelFormat format;
        std::vector<uint32_t> pixels;  // one row
    };
    // Three entries of red, green and blue. Index 2 is 70, 80, 90, which is 0x46505A in the
    // expected pixels.
    const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // MakePng takes width, height, bit depth, colour type, the raw rows, the bytes per row and
    // extra chunks. Samples are packed from the high bits: 0x1B in 2-bit grey is 0, 1, 2, 3,
    // scaled by 85 to 0x00, 0x55, 0xAA, 0xFF. Sixteen-bit samples are cut, not rounded: 0x12FF
    // gives 0x12. A palette's tRNS lists alphas by index, and entries beyond its end are opaque,
    // so {0, 128} leaves index 2 at 0xFF. For grey and truecolour, tRNS names one 16-bit colour
    // that becomes transparent while keeping its colour value.
    const Case cases[] = {
        {"grey with alpha",
         MakePng(2, 1, 8, 4, {200, 50, 7, 255}, 4),
         PixelFormat::RGBA32,
         {0x32C8C8C8u, 0xFF070707u}},
        {"16-bit grey with alpha keeps the high bytes",
         MakePng(1, 1, 16, 4, {0xC8, 0x99, 0x32, 0x01}, 4),
         PixelFormat::RGBA32,
         {0x32C8C8C8u}},
        {"1-bit grey",
         MakePng(3, 1, 1, 0, {0xA0}, 1),
         PixelFormat::Grey8,
         {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
        {"2-bit grey",
         MakePng(4, 1, 2, 0, {0x1B}, 1),
         PixelFormat::Grey8,
         {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu}},
        {"4-bit grey",
         MakePng(2, 1, 4, 0, {0x3C}, 1),
         PixelFormat::Grey8,
         {0xFF333333u, 0xFFCCCCCCu}},
        {"16-bit truecolour keeps the high bytes",
         MakePng(1, 1, 16, 2, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80}, 6),
         PixelFormat::RGB24,
         {0xFF123456u}},
        {"palette",
         MakePng(3, 1, 8, 3, {2, 0, 1}, 3, {{"PLTE", palette}}),
         PixelFormat::RGB24,
         {0xFF46505Au, 0xFF0A141Eu, 0xFF28323Cu}},
        {"palette with transparency",
         MakePng(3, 1, 8, 3, {2, 0, 1}, 3, {{"PLTE", palette}, {"tRNS", {0, 128}}}),
         PixelFormat::RGBA32,
         {0xFF46505Au, 0x000A141Eu, 0x8028323Cu}},
        {"grey with a transparent level",
         MakePng(2, 1, 8, 0, {7, 8}, 2, {{"tRNS", {0, 7}}}),
         PixelFormat::RGBA32,
         {0x00070707u, 0xFF080808u}},
        {"truecolour with a transparent colour",
         MakePng(2, 1, 8, 2, {1, 2, 3, 1, 2, 4}, 6, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
         PixelFormat::RGBA32,
         {0x00010203u, 0xFF010204u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = Decode(c.file);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->format(), c.format) << Name(p->format());
        // Must stop the test on a mismatch, since the loop indexes the expected pixels by the
        // decoded width.
        ASSERT_EQ(p->width(), static_cast<int>(c.pixels.size()));
        ASSERT_EQ(p->height(), 1);
        for (int x = 0; x < p->width(); ++x) {
            EXPECT_EQ(p->GetPixel(x, 0), c.pixels[x]) << std::hex << "at " << x;
        }
    }
}

// Missing arguments are answered by the return value, 0 or null, and not by an exception. The
// stream that was passed with no pixels stays empty.
TEST(PngTest, NoStreamOrNoPixelsDoesNothing) {
    auto s = std::make_shared<MemoryStream>();
    EXPECT_EQ(WritePNG(nullptr, Pattern(PixelFormat::RGBA32, 2, 2), 9), 0);
    EXPECT_EQ(WritePNG(s, nullptr, 9), 0);
    EXPECT_TRUE(s->data().empty());
    EXPECT_EQ(ReadPNG(nullptr), nullptr);
}

TEST(PngTest, AnImageWithoutPixelsIsRefusedBeforeAnythingIsWritten) {
    for (auto [w, h] : {std::pair{0, 0}, {0, 3}, {3, 0}}) {
        SCOPED_TRACE(std::to_string(w) + " by " + std::to_string(h));
        auto s = std::make_shared<MemoryStream>();
        EXPECT_EQ(WritePNG(s, PixelBuffer::Create(w, h, PixelFormat::RGBA32), 9), 0);
        // Not even the signature may be written: a caller that appends the image to other fields
        // would otherwise be left with a fragment in its stream.
        EXPECT_TRUE(s->data().empty());
    }
}

// A wrong signature is the failure that closes the stream; data that starts as a PNG and then
// proves invalid leaves it open, as a later test checks.
TEST(PngTest, DataWithoutTheSignatureClosesTheStreamAndGivesNone) {
    auto bytes = Encode(Pattern(PixelFormat::RGB24, 2, 2));
    bytes[1] = 'p';
    auto s = std::make_shared<MemoryStream>(bytes);
    EXPECT_EQ(ReadPNG(s), nullptr);
    EXPECT_TRUE(s->closed());
    // The 8 signature bytes are consumed and nothing after them.
    EXPECT_EQ(s->position(), 8u);
}

// The stream's read error, not a decoding failure, wherever the data ends.
TEST(PngTest, AStreamThatEndsEarlyRaisesTheStreamReadError) {
    const auto whole = Encode(Pattern(PixelFormat::RGBA32, 16, 16));
    // The cuts fall before any data, inside the signature, right after it, inside the header chunk
    // after the width, right after the header chunk (8 + 25 bytes), in the middle, and one byte
    // before the end. The last shows that even the checksum of IEND is read.
    for (std::size_t length : {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{20},
                               std::size_t{33}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        auto s = std::make_shared<MemoryStream>(
            std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        try {
            ReadPNG(s);
            ADD_FAILURE() << "no exception";
        } catch (const StreamReadError& e) {
            EXPECT_STREQ(e.what(), "Error reading from stream");
        }
        // The stream stays open even when the data ends inside the signature, where a wrong
        // signature would have closed it.
        EXPECT_FALSE(s->closed());
    }
}

TEST(PngTest, InvalidDataGivesNoneAndLeavesTheStreamOpen) {
    const auto good = MakePng(2, 1, 8, 0, {1, 2}, 2);
    // Returns a patched copy, so each case carries exactly one fault and the good file stays
    // intact for the next.
    auto with = [&good](std::size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Byte 29 is the first byte of the header's checksum. The byte 13 from the end is the last one
    // of the image data's checksum, since IEND takes the final 12. In the last case the header
    // asks for four rows of 4 bytes and the data holds one row.
    const Case cases[] = {
        {"header checksum", with(29, good[29] ^ 1)},
        {"image data checksum", with(good.size() - 13, good[good.size() - 13] ^ 1)},
        {"bit depth 3", MakePng(2, 1, 3, 0, {0}, 1)},
        {"colour type 5", MakePng(2, 1, 8, 5, {1, 2}, 2)},
        {"16-bit palette", MakePng(2, 1, 16, 3, {0, 0, 0, 0}, 4, {{"PLTE", {1, 2, 3}}})},
        {"width 0", MakePng(0, 1, 8, 0, {}, 0)},
        {"palette image without a palette", MakePng(2, 1, 8, 3, {0, 0}, 2)},
        {"image data shorter than the header says", MakePng(4, 4, 8, 0, {1, 2, 3, 4}, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_shared<MemoryStream>(c.file);
        EXPECT_EQ(ReadPNG(s), nullptr);
        EXPECT_FALSE(s->closed());
    }
}

TEST(PngTest, ImagesBeyondTheSizeBoundsAreRefusedBeforeAllocation) {
    // Headers with one row of data: a decoder that trusted them would allocate gigabytes.
    const uint32_t w = PNG_MAX_WIDTH, h = PNG_MAX_HEIGHT;
    struct Case {
        uint32_t width, height;
    };
    // The last pair is within the bound on each side, yet describes 1 GiB of RGBA pixels (16384 ×
    // 16384 × 4) with 16 bytes of data to back it.
    for (Case c : {Case{w + 1, 1}, Case{1, h + 1}, Case{0x7FFFFFFFu, 0x7FFFFFFFu}, Case{w, h}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        EXPECT_EQ(Decode(MakePng(c.width, c.height, 8, 6, std::vector<uint8_t>(16), 16)), nullptr);
    }
    // Complete 1-bit images one pixel over a bound are refused for their size alone; the bounds
    // themselves are allowed.
    struct Line {
        uint32_t width, height;
        bool accepted;
    };
    for (Line c :
         {Line{w + 1, 1, false}, Line{1, h + 1, false}, Line{w, 1, true}, Line{1, h, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height) + " with data");
        // Rounds 1-bit pixels up to whole bytes: 16384 pixels take 2048 bytes and 16385 take 2049.
        // The rows are complete, so missing data cannot be the cause of a refusal.
        const std::size_t row_bytes = (c.width + 7) / 8;
        auto p = Decode(MakePng(c.width, c.height, 1, 0,
                                std::vector<uint8_t>(row_bytes * c.height, 0xFF), row_bytes));
        if (!c.accepted) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width(), static_cast<int>(c.width));
        EXPECT_EQ(p->height(), static_cast<int>(c.height));
        // The data is all ones, so the last pixel is white only if decoding reached the far
        // corner.
        EXPECT_EQ(p->GetPixel(p->width() - 1, p->height() - 1), 0xFFFFFFFFu);
    }
}

// Per-read limits refuse from the header, with the sizes and the limit that was passed; they only
// narrow the codec's own bounds.
TEST(PngTest, PerReadLimitsRefuseFromTheHeaderNamingTheLimit) {
    // One pixel past the codec's own width bound, for the case that passes wider limits than the
    // codec allows.
    const uint32_t big = PNG_MAX_WIDTH + 1;
    // Limits are width, height and total pixels, and all are inclusive: 16 by 16 and exactly 100
    // pixels decode. A total of 0 sets no cap on the product. In the last case the caller allows
    // 100000 a side, but the message names 16384, the tighter bound that applied.
    const struct {
        PNGLimits limits;
        uint32_t width, height;
        const char* refusal;  // nullptr: decoded
    } cases[] = {
        {{16, 16, 0}, 16, 16, nullptr},
        {{16, 16, 0}, 17, 1, "image is 17 \u00d7 1, over the limit of 16 \u00d7 16"},
        {{16, 16, 0}, 1, 17, "image is 1 \u00d7 17, over the limit of 16 \u00d7 16"},
        {{16, 16, 0}, 60000, 60000, "image is 60000 \u00d7 60000, over the limit of 16 \u00d7 16"},
        {{PNG_MAX_WIDTH, PNG_MAX_HEIGHT, 100}, 10, 10, nullptr},
        {{PNG_MAX_WIDTH, PNG_MAX_HEIGHT, 100},
         11,
         10,
         "image is 11 \u00d7 10 (110 pixels), over the limit of 100 pixels"},
        {{100000, 100000, 0},
         big,
         1,
         "image is 16385 \u00d7 1, over the limit of 16384 \u00d7 16384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        // Complete grey images when small; only the first row's bytes when large.
        const std::size_t rows = c.width * std::size_t{c.height} <= 4096 ? c.height : 1;
        // Grey at 8 bits takes one byte a pixel, so the bytes per row equal the width. The 60000
        // by 60000 case carries a single row, which suffices because the refusal comes from the
        // header.
        auto stream = std::make_shared<MemoryStream>(
            MakePng(c.width, c.height, 8, 0, std::vector<uint8_t>(c.width * rows, 7), c.width));
        CodecError error;
        const auto pixels = ReadPNG(stream, c.limits, &error);
        if (!c.refusal) {
            ASSERT_NE(pixels, nullptr) << error.what();
            EXPECT_EQ(pixels->width(), static_cast<int>(c.width));
            continue;
        }
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(error.fault(), CodecFault::TooLarge);
        EXPECT_STREQ(error.what(), c.refusal);
    }
}

// A reader gives the header first and then the same image, format and stream position as
// ReadPNG, for every colour type the decoder maps; grey with alpha decodes straight into RGBA 32.
TEST(PngTest, AReaderGivesTheHeaderFirstThenWhatReadPNGGives) {
    // Pairs of grey and alpha: 10 with alpha 200, 20 with 100, 30 with 0 and 40 with 255, read as
    // two rows of two pixels.
    const std::vector<uint8_t> grey_alpha = {10, 200, 20, 100, 30, 0, 40, 255};
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        PixelFormat format;
    } cases[] = {
        {"grey", Encode(Pattern(PixelFormat::Grey8, 5, 3)), PixelFormat::Grey8},
        {"rgb", Encode(Pattern(PixelFormat::RGB24, 4, 6)), PixelFormat::RGB24},
        {"rgba", Encode(Pattern(PixelFormat::RGBA32, 7, 2)), PixelFormat::RGBA32},
        {"grey alpha", MakePng(2, 2, 8, 4, grey_alpha, 4), PixelFormat::RGBA32},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.png.push_back(0x5A);  // the caller's next field
        // Each way of reading gets its own stream, because a read moves the position.
        auto expected_stream = std::make_shared<MemoryStream>(c.png);
        const auto expected = ReadPNG(expected_stream);
        ASSERT_NE(expected, nullptr);
        auto stream = std::make_shared<MemoryStream>(c.png);
        PNGReader reader(stream);
        CodecError error;
        // ReadHeader comes before ReadImage on the same reader, which carries on from where the
        // header ended. Width, height and format must already describe the buffer ReadImage will
        // give.
        const std::optional<PNGHeader> header = reader.ReadHeader(&error);
        ASSERT_TRUE(header) << error.what();
        EXPECT_EQ(header->width, expected->width());
        EXPECT_EQ(header->height, expected->height());
        EXPECT_EQ(header->format, c.format);
        const auto pixels = reader.ReadImage(&error);
        ASSERT_NE(pixels, nullptr) << error.what();
        ASSERT_EQ(pixels->format(), c.format);
        ExpectSamePixels(*expected, *pixels);
        // The next byte is the caller's, so reading in two steps must not consume more than the
        // PNG.
        EXPECT_EQ(stream->ReadU8(), 0x5A);
        // The first image used up the data, so a second call on the reader returns null with the
        // fault Invalid and does not start on the bytes that follow.
        EXPECT_EQ(reader.ReadImage(&error), nullptr) << "an image is read once";
        EXPECT_EQ(error.fault(), CodecFault::Invalid);
    }
    const std::vector<uint8_t> alpha = MakePng(2, 2, 8, 4, grey_alpha, 4);
    auto stream = std::make_shared<MemoryStream>(alpha);
    const auto pixels = ReadPNG(stream);
    ASSERT_NE(pixels, nullptr);
    // Alpha 200 is 0xC8 and grey 10 is 0x0A, repeated for red, green and blue.
    EXPECT_EQ(pixels->GetPixel(0, 0), 0xC80A0A0Au);
    EXPECT_EQ(pixels->GetPixel(1, 1), 0xFF282828u);
    // A reader dropped after the header decodes nothing; a header that is not PNG says so.
    PNGReader(std::make_shared<MemoryStream>(alpha)).ReadHeader();
    CodecError error;
    // Sixteen bytes are enough to fill the signature, so the fault is about what they hold and not
    // a stream that ended early.
    EXPECT_FALSE(PNGReader(std::make_shared<MemoryStream>(std::vector<uint8_t>(16, 'x')))
                     .ReadHeader(&error));
    EXPECT_EQ(error.fault(), CodecFault::NotPng);
}

// A region read keeps the region of what ReadImage gives, clipped to the image, with the same
// stream position after it; a fault past the region is still found, as ReadImage finds it.
TEST(PngTest, ARegionReadGivesThatRectangleOfTheImage) {
    const std::vector<uint8_t> grey_alpha = {10, 200, 20, 100, 30, 0, 40, 255, 50, 9, 60, 8};
    const struct {
        const char* name;
        std::vector<uint8_t> png;
    } images[] = {
        {"grey", Encode(Pattern(PixelFormat::Grey8, 9, 7))},
        {"rgb", Encode(Pattern(PixelFormat::RGB24, 6, 8))},
        {"rgba", Encode(Pattern(PixelFormat::RGBA32, 7, 5))},
        {"grey alpha", MakePng(3, 2, 8, 4, grey_alpha, 6)},
    };
    // Covers a region inside the image, ones hanging over each side, and empty ones. At -3, -2
    // with size 5 by 4 only the 2 by 2 corner at the origin remains. The last starts at the lowest
    // int, written as a difference because 2147483648 does not fit an int, and its right edge
    // comes out at -1, so nothing is left.
    const struct {
        int x, y, width, height;
    } regions[] = {
        {1, 1, 2, 1},   {0, 0, 100, 100}, {-3, -2, 5, 4}, {4, 3, 100, 1},
        {100, 0, 2, 2}, {2, 0, 0, 3},     {0, -5, 3, 5},  {-2147483647 - 1, 0, 2147483647, 2}};
    for (const auto& image : images) {
        std::vector<uint8_t> png = image.png;
        png.push_back(0x5A);  // the caller's next field
        const auto whole = ReadPNG(std::make_shared<MemoryStream>(png));
        ASSERT_NE(whole, nullptr);
        for (const auto& r : regions) {
            SCOPED_TRACE(::testing::Message() << image.name << " at " << r.x << "," << r.y
                                              << " size " << r.width << "," << r.height);
            auto stream = std::make_shared<MemoryStream>(png);
            CodecError error;
            // The region is read without a separate ReadHeader call. An empty region is not a
            // failure either: it gives a buffer with a zero side and no fault.
            const auto part =
                PNGReader(stream).ReadImage(PNGRegion{r.x, r.y, r.width, r.height}, &error);
            ASSERT_NE(part, nullptr) << error.what();
            EXPECT_EQ(error.fault(), CodecFault::None);
            // Rows outside the region are still consumed, so the position ends after the whole
            // image.
            EXPECT_EQ(stream->ReadU8(), 0x5A);
            // The expected rectangle is worked out in 64 bits so that start plus size cannot
            // overflow. Right may fall left of left, as for x 100 in an image 9 wide, and the max
            // with 0 below turns that into an empty side.
            const int64_t left = std::max(0, r.x), top = std::max(0, r.y);
            const int64_t right = std::min<int64_t>(whole->width(), int64_t{r.x} + r.width);
            const int64_t bottom = std::min<int64_t>(whole->height(), int64_t{r.y} + r.height);
            ASSERT_EQ(part->format(), whole->format());
            ASSERT_EQ(part->width(), std::max<int64_t>(0, right - left));
            ASSERT_EQ(part->height(), std::max<int64_t>(0, bottom - top));
            for (int y = 0; y < part->height(); ++y) {
                for (int x = 0; x < part->width(); ++x) {
                    ASSERT_EQ(part->GetPixel(x, y), whole->GetPixel(x + static_cast<int>(left),
                                                                    y + static_cast<int>(top)))
                        << x << "," << y;
                }
            }
        }
    }
    // A broken checksum in the last chunk of image data, well past the region's rows.
    std::vector<uint8_t> broken = Encode(Pattern(PixelFormat::RGBA32, 40, 40), 0);
    // Level 0 stores the 40 rows uncompressed. The region needs only the first two, so finding
    // this fault means reading and checking the rest of the image data too.
    broken[broken.size() - 13] ^= 1;
    CodecError whole_error, part_error;
    EXPECT_EQ(ReadPNG(std::make_shared<MemoryStream>(broken), &whole_error), nullptr);
    EXPECT_EQ(PNGReader(std::make_shared<MemoryStream>(broken))
                  .ReadImage(PNGRegion{0, 0, 2, 2}, &part_error),
              nullptr);
    // Fault and message must match those of the full read, so a caller cannot tell from the error
    // which kind of read found it.
    EXPECT_EQ(part_error.fault(), whole_error.fault());
    EXPECT_STREQ(part_error.what(), whole_error.what());
}

// Text and profiles are no business of the codec: one over the chunk bound never costs the image.
TEST(PngTest, AnAncillaryChunkOverTheChunkBoundIsSkippedAndTheImageDecodes) {
    // A tEXt chunk holds a keyword, a zero byte and the text. With PNG_MAX_CHUNK_BYTES + 1
    // characters its data is over the bound as stored, before any decompression.
    std::vector<uint8_t> text = {'k', 0};
    text.resize(text.size() + PNG_MAX_CHUNK_BYTES + 1, 'a');
    // Compressed text that inflates past the bound from a few kilobytes.
    std::vector<uint8_t> inflates(2 * PNG_MAX_CHUNK_BYTES, 'a');
    uLongf packed_size = compressBound(static_cast<uLong>(inflates.size()));
    // A zTXt chunk holds a keyword, a zero byte and a compression method byte, here 0 for deflate,
    // and then the zlib data. Hence the offset of 3 in the lines below.
    std::vector<uint8_t> compressed = {'k', 0, 0};
    compressed.resize(compressed.size() + packed_size);
    ASSERT_EQ(compress2(compressed.data() + 3, &packed_size, inflates.data(),
                        static_cast<uLong>(inflates.size()), 9),
              Z_OK);
    // compress2 replaced the upper bound in packed_size with the real length, so the unused tail
    // is cut off before the chunk is built.
    compressed.resize(3 + packed_size);
    for (const auto& [type, data] : {std::pair{"tEXt", text}, {"zTXt", compressed}}) {
        SCOPED_TRACE(type);
        auto p = Decode(MakePng(2, 1, 8, 0, {7, 200}, 2, {{type, data}}));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPixel(0, 0), 0xFF070707u);
        EXPECT_EQ(p->GetPixel(1, 0), 0xFFC8C8C8u);
    }
}

// A stream that works for `budget` bytes, then fails with an error of its own.
class FailingStream : public MemoryStream {
  public:
    // Not related to StreamReadError or StreamWriteError, so a codec that translated errors into
    // those would fail the test.
    struct Unplugged : std::runtime_error {
        Unplugged() : std::runtime_error("unplugged") {}
    };
    FailingStream(std::vector<uint8_t> data, std::size_t budget)
        : MemoryStream(std::move(data)), budget_(budget) {}
    // The request is charged in full before the base class runs, even if fewer bytes come back,
    // and a refused request moves no data.
    std::size_t ReadSome(void* dst, std::size_t n) override {
        Spend(n);
        return MemoryStream::ReadSome(dst, n);
    }
    std::size_t WriteSome(const void* src, std::size_t n) override {
        Spend(n);
        return MemoryStream::WriteSome(src, n);
    }

  private:
    // Comparing first keeps the unsigned budget from wrapping. With 40 bytes left, a request for
    // 50 throws and leaves the budget at 40.
    void Spend(std::size_t n) {
        if (n > budget_) throw Unplugged();
        budget_ -= n;
    }
    std::size_t budget_;
};

TEST(PngTest, TheStreamsOwnErrorsReachTheCallerUnchanged) {
    auto image = Pattern(PixelFormat::RGBA32, 16, 16);
    const auto bytes = Encode(image);
    // Signature and header chunk take 33 bytes, so a budget of 40 lets the read get past the
    // header and fail while decoding is under way.
    EXPECT_THROW(ReadPNG(std::make_shared<FailingStream>(bytes, 40)), FailingStream::Unplugged);
    EXPECT_THROW(WritePNG(std::make_shared<FailingStream>(std::vector<uint8_t>{}, 40), image, 9),
                 FailingStream::Unplugged);
    try {
        // Here the failure comes from MemoryStream's own limit, set to 100 by its second argument,
        // and must arrive as its StreamWriteError.
        WritePNG(std::make_shared<MemoryStream>(std::vector<uint8_t>{}, 100), image, 9);
        ADD_FAILURE() << "no exception";
    } catch (const StreamWriteError& e) {
        EXPECT_STREQ(e.what(), "Error writing to stream");
    }
}

// The codec holds the stream of a call only while the call runs, however it ends.
TEST(PngTest, NoCallKeepsItsStreamAlive) {
    // The good file is also the source of the damaged and shortened ones, so the cases end at
    // different points: success, null result, exception and refusal.
    const auto good = Encode(Pattern(PixelFormat::RGBA32, 4, 4));
    auto bad = good;
    bad[29] ^= 1;
    struct Case {
        const char* what;
        std::function<void(const std::shared_ptr<Stream>&)> call;
        std::vector<uint8_t> data;
    };
    auto read = [](const std::shared_ptr<Stream>& s) { ReadPNG(s); };
    auto write = [](const std::shared_ptr<Stream>& s) {
        WritePNG(s, Pattern(PixelFormat::RGBA32, 4, 4), 9);
    };
    auto write_empty = [](const std::shared_ptr<Stream>& s) {
        WritePNG(s, PixelBuffer::Create(0, 0, PixelFormat::RGBA32), 9);
    };
    const Case cases[] = {
        {"read", read, good},
        {"read of invalid data", read, bad},
        {"read of something else", read, std::vector<uint8_t>(10, 'x')},
        {"read cut short", read, std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"write", write, {}},
        {"refused write", write_empty, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = std::make_shared<MemoryStream>(c.data);
        // The weak pointer sees the stream's lifetime without extending it.
        std::weak_ptr<Stream> watch = s;
        try {
            // Only the read cut short throws. Catching it here lets the check below run after an
            // exception has left the codec as well.
            c.call(s);
        } catch (const StreamReadError&) {
        }
        // Drops the test's own reference. If the stream is still alive after this, something in
        // the codec kept one.
        s.reset();
        EXPECT_TRUE(watch.expired());
    }
}

// Gives each test an empty directory of its own, removed afterwards. The process id and test name
// in its path keep test processes running at the same time apart, and SetUp clears what an aborted
// run may have left under the same name.
class SavePngFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("tocklet_png_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Lists all names in the directory, so comparing the result also catches temporary files left
    // beside the target. The order of directory_iterator is unspecified: sort before comparing
    // more than one name.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    std::filesystem::path dir_;
};

TEST_F(SavePngFileTest, SavesWhatWritePngWritesAndReplacesAnOlderFile) {
    const auto path = (dir_ / "sheet.png").string();
    // The temporary ofstream closes at the end of the statement, so the old content is on disk
    // before the save starts.
    std::ofstream(path) << "an older, longer file that must not survive in part";
    auto image = Pattern(PixelFormat::BGRA32, 7, 5);
    // Level 12 is compared with an encoding at level 9 below, so the clamp must hold for saving to
    // a file too.
    ASSERT_TRUE(SavePNGFile(path, image, 12));
    EXPECT_EQ(testing::SlurpBytes(path), Encode(image, 9));
    EXPECT_EQ(Files(), std::vector<std::string>{"sheet.png"});
    auto read = ReadPNG(OpenStream(path, StreamMode::Read));
    ASSERT_NE(read, nullptr);
    ExpectSamePixels(*image, *read);
}

// Replacing a file must not reset its mode to the default for new files, which depends on the
// process's umask.
TEST_F(SavePngFileTest, AReplacedFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    const auto path = dir_ / "sheet.png";
    // Narrower and wider than a new file gets by default.
    for (auto mode :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write}) {
        SCOPED_TRACE(::testing::Message() << "mode " << std::oct << static_cast<unsigned>(mode));
        std::ofstream(path) << "older";
        // The mode is set explicitly after the file exists, since the umask would have altered one
        // requested at creation. Both modes let the owner write, so the second round can open the
        // file left by the first.
        fs::permissions(path, mode);
        ASSERT_TRUE(SavePNGFile(path.string(), Pattern(PixelFormat::RGBA32, 2, 2), 9));
        EXPECT_EQ(fs::status(path).permissions(), mode);
        EXPECT_EQ(Files(), std::vector<std::string>{"sheet.png"});
    }
}

TEST_F(SavePngFileTest, AFailureLeavesNoPartialFileAndKeepsAnOlderOne) {
    const auto path = (dir_ / "sheet.png").string();
    // With no older file in place, a refused image or a null buffer must not leave even an empty
    // file behind.
    EXPECT_FALSE(SavePNGFile(path, PixelBuffer::Create(0, 4, PixelFormat::RGBA32), 9));
    EXPECT_FALSE(SavePNGFile(path, nullptr, 9));
    EXPECT_TRUE(Files().empty());

    std::ofstream(path) << "older";
    EXPECT_FALSE(SavePNGFile(path, PixelBuffer::Create(0, 4, PixelFormat::RGBA32), 9));
    // The old bytes survive because the refusal comes without the target having been truncated.
    EXPECT_EQ(testing::SlurpBytes(path), (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    EXPECT_EQ(Files(), std::vector<std::string>{"sheet.png"});

    // A missing parent directory makes the save fail and is not created on the way.
    EXPECT_FALSE(SavePNGFile((dir_ / "missing" / "sheet.png").string(),
                             Pattern(PixelFormat::RGBA32, 2, 2), 9));
    EXPECT_FALSE(SavePNGFile("res:sheet.png", Pattern(PixelFormat::RGBA32, 2, 2), 9));
}

// Pairs each null or 0 result with its fault and a part of its message, and checks that successful
// calls report None. Each lambda builds its own stream, so a case can be run twice, with and
// without an error to fill, and start from the same state.
TEST(PngTest, EveryNoneOrZeroSaysWhyThroughCodecError) {
    const auto good = Encode(Pattern(PixelFormat::RGBA32, 4, 4));
    auto bad_crc = good;
    bad_crc[29] ^= 1;
    auto not_png = good;
    not_png[1] = 'p';
    // The row data is far too short for 16385 pixels, so the TooLarge fault has to come from the
    // header.
    const auto wide = MakePng(PNG_MAX_WIDTH + 1, 1, 8, 0, std::vector<uint8_t>(16), 16);
    const struct {
        const char* what;
        std::function<bool(CodecError*)> call;  // true when the call gave none or 0
        CodecFault fault;
        const char* in_message;
    } cases[] = {
        {"read of no stream", [](CodecError* e) { return !ReadPNG(nullptr, e); },
         CodecFault::NoInput, "no stream"},
        {"write of no stream",
         [](CodecError* e) { return !WritePNG(nullptr, Pattern(PixelFormat::RGBA32, 1, 1), 9, e); },
         CodecFault::NoInput, "no stream"},
        {"write of no pixels",
         [](CodecError* e) { return !WritePNG(std::make_shared<MemoryStream>(), nullptr, 9, e); },
         CodecFault::NoInput, "no pixel buffer"},
        {"write of an image without pixels",
         [](CodecError* e) {
             return !WritePNG(std::make_shared<MemoryStream>(),
                              PixelBuffer::Create(0, 2, PixelFormat::RGBA32), 9, e);
         },
         CodecFault::Invalid, "image refused (Invalid IHDR data)"},
        {"something else",
         [&](CodecError* e) { return !ReadPNG(std::make_shared<MemoryStream>(not_png), e); },
         CodecFault::NotPng, "not a PNG image"},
        {"a bad checksum",
         [&](CodecError* e) { return !ReadPNG(std::make_shared<MemoryStream>(bad_crc), e); },
         CodecFault::Invalid, "IHDR: CRC error"},
        {"an image over the bound",
         [&](CodecError* e) { return !ReadPNG(std::make_shared<MemoryStream>(wide), e); },
         CodecFault::TooLarge, "image is 16385 \u00d7 1, over the limit of 16384 \u00d7 16384"},
        {"a good image",
         [&](CodecError* e) { return !ReadPNG(std::make_shared<MemoryStream>(good), e); },
         CodecFault::None, ""},
        {"a good write",
         [](CodecError* e) {
             return !WritePNG(std::make_shared<MemoryStream>(), Pattern(PixelFormat::Grey8, 2, 2),
                              9, e);
         },
         CodecFault::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An error left from an earlier call is replaced, whatever the outcome.
        CodecError error(CodecFault::File, "stale");
        EXPECT_EQ(c.call(&error), c.fault != CodecFault::None);
        EXPECT_EQ(error.fault(), c.fault);
        // An empty expected text is found in any string, so the check proves nothing for the
        // successful cases; the one below requires their message to be empty.
        EXPECT_NE(std::string(error.what()).find(c.in_message), std::string::npos) << error.what();
        if (c.fault == CodecFault::None) {
            EXPECT_STREQ(error.what(), "");
        }
        // Asking for no reason changes nothing.
        EXPECT_EQ(c.call(nullptr), c.fault != CodecFault::None);
    }
}

// Each thread decodes and encodes its own image, good and corrupted in turn, at the same time as
// the others: results and error messages must be each call's own.
TEST(PngTest, DifferentImagesDecodeOnSeveralThreadsAtOnce) {
    // Each thread has its own format, size and compression level, so state shared between calls
    // would show as a wrong image, message or file.
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 30;
    const PixelFormat formats[THREADS] = {PixelFormat::RGBA32, PixelFormat::RGB24,
                                          PixelFormat::Grey8, PixelFormat::BGRA32};
    // Filled on the main thread before any worker starts and only read after that, so the workers
    // need no lock.
    struct Job {
        std::shared_ptr<PixelBuffer> image;
        std::vector<uint8_t> file, corrupt;
        std::shared_ptr<PixelBuffer> decoded;  // decoded alone, before the threads start
        std::string corrupt_message;
    };
    std::vector<Job> jobs(THREADS);
    for (int t = 0; t < THREADS; ++t) {
        Job& j = jobs[t];
        // Sizes grow with the thread number: 40 by 30, 53 by 37, 66 by 44 and 79 by 51. The levels
        // in the next line are 0, 3, 6 and 9.
        j.image = Pattern(formats[t], 40 + 13 * t, 30 + 7 * t);
        j.file = Encode(j.image, t * 3);
        j.corrupt = j.file;
        // Thread t corrupts a different chunk's checksum (the header's, or the image data's).
        const std::size_t at = t % 2 == 0 ? 29 : j.file.size() - 13;
        j.corrupt[at] ^= 0x5A;
        j.decoded = Decode(j.file);
        ASSERT_NE(j.decoded, nullptr);
        CodecError error;
        ASSERT_EQ(ReadPNG(std::make_shared<MemoryStream>(j.corrupt), &error), nullptr);
        j.corrupt_message = error.what();
    }
    // Threads 0 and 1 must expect different messages, or one that leaked from one call into
    // another would go unnoticed.
    ASSERT_NE(jobs[0].corrupt_message, jobs[1].corrupt_message);

    // One counter per thread, each written by its owner alone and read only after the joins.
    std::vector<int> faults(THREADS, 0);
    // Holds the threads until all have started, so that their rounds overlap.
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while the thread runs. The rest is
        // captured by reference and stays valid until the joins below.
        threads.emplace_back([&, t] {
            const Job& j = jobs[t];
            start.arrive_and_wait();
            for (int round = 0; round < ROUNDS; ++round) {
                const auto p = Decode(j.file);
                if (!p || p->width() != j.decoded->width() || p->format() != j.decoded->format())
                    ++faults[t];
                else {
                    for (int y = 0; y < p->height(); ++y) {
                        // Only pixel bytes are compared. A row of 53 RGB 24 pixels has 159 bytes
                        // in a pitch of 160, and the content of the padding byte is not part of
                        // the image.
                        const std::size_t bytes =
                            static_cast<std::size_t>(p->width()) * BytesPerPixel(p->format());
                        if (!std::equal(p->Row(y), p->Row(y) + bytes, j.decoded->Row(y)))
                            ++faults[t];
                    }
                }
                CodecError error;
                if (ReadPNG(std::make_shared<MemoryStream>(j.corrupt), &error) != nullptr ||
                    error.what() != j.corrupt_message)
                    ++faults[t];
                auto out = std::make_shared<MemoryStream>();
                // Encoding the same pixels at the same level must reproduce the file byte for
                // byte, whatever the other threads are doing.
                if (WritePNG(out, j.image, t * 3) != 1 || out->data() != j.file) ++faults[t];
            }
        });
    }
    // The workers refer to locals of this function, and destroying a thread that was not joined
    // ends the program.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(THREADS, 0));
}

TEST_F(SavePngFileTest, AFileThatCannotBeWrittenSaysWhy) {
    // A directory standing at the target path, to make the save fail at a place that does exist.
    std::filesystem::create_directories(dir_ / "adir");
    // The first two reasons are the system's own error texts passed on as they are; the third is
    // the library's, for paths that start with res:.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {(dir_ / "missing" / "sheet.png").string(), "No such file or directory"},
        {(dir_ / "adir").string(), "Is a directory"},
        {"res:sheet.png", "built-in resources are read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CodecError error;
        EXPECT_FALSE(SavePNGFile(c.path, Pattern(PixelFormat::RGBA32, 2, 2), 9, &error));
        EXPECT_EQ(error.fault(), CodecFault::File);
        EXPECT_STREQ(error.what(), c.reason);
    }
    CodecError error;
    EXPECT_FALSE(SavePNGFile((dir_ / "x.png").string(), nullptr, 9, &error));
    // A missing buffer is reported as NoInput and not as File, though the path could have been
    // written.
    EXPECT_EQ(error.fault(), CodecFault::NoInput);
    // The same error object goes in again, and a successful save must reset it to None.
    EXPECT_TRUE(
        SavePNGFile((dir_ / "x.png").string(), Pattern(PixelFormat::RGBA32, 2, 2), 9, &error));
    EXPECT_EQ(error.fault(), CodecFault::None);
    // Sorted because the directory is listed in no fixed order. Two names mean that the failed
    // saves, including the one onto the directory, left nothing beside the real file.
    auto names = Files();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"adir", "x.png"}));
}

}  // namespace
}  // namespace tocklet
