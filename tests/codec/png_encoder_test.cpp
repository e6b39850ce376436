#include "tocklet/codec/png_encoder.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "test_files.h"

namespace tocklet {
namespace {

// Random pixels: `smooth` ones drift by small steps from their left and upper neighbours, as a
// photograph's do, so that every filter gets chosen somewhere; the others are noise.
std::shared_ptr<PixelBuffer> RandomImage(PixelFormat format, int width, int height, bool smooth,
                                         uint32_t seed) {
    auto p = PixelBuffer::Create(width, height, format, 4);
    std::mt19937 random(seed);
    const std::size_t n = static_cast<std::size_t>(width) * BytesPerPixel(format);
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p->Row(y);
        const uint8_t* above = y > 0 ? p->Row(y - 1) : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            const uint32_t r = random();
            if (!smooth) {
                row[i] = static_cast<uint8_t>(r);
                continue;
            }
            const int left = i >= bpp ? row[i - bpp] : 128, up = above ? above[i] : left;
            row[i] = static_cast<uint8_t>((left + up) / 2 + static_cast<int>(r % 7) - 3);
        }
    }
    return p;
}

std::vector<uint8_t> EncodeInBands(const std::shared_ptr<PixelBuffer>& p, int level, int threads) {
    auto s = std::make_shared<MemoryStream>();
    CodecError error;
    EXPECT_EQ(WritePNGParallel(s, p, {.level = level, .threads = threads}, &error), 1)
        << error.what();
    return s->data();
}

std::vector<uint8_t> EncodeWithLibpng(const std::shared_ptr<PixelBuffer>& p, int level) {
    auto s = std::make_shared<MemoryStream>();
    EXPECT_EQ(WritePNG(s, p, level), 1);
    return s->data();
}

std::shared_ptr<PixelBuffer> Decode(const std::vector<uint8_t>& bytes) {
    CodecError error;
    auto p = ReadPNG(std::make_shared<MemoryStream>(bytes), &error);
    EXPECT_NE(p, nullptr) << error.what();
    return p;
}

// The concatenated IDAT data inflated by zlib itself, which checks the stream's structure and
// its Adler-32 to the last byte: the filtered rows, or a description of what is wrong.
std::string InflateImageData(const std::vector<uint8_t>& file, std::size_t expected_size) {
    std::vector<uint8_t> data;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            data.insert(data.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                        file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    std::vector<uint8_t> out(expected_size + 1);
    uLongf size = static_cast<uLongf>(out.size());
    const int result = uncompress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
    if (result != Z_OK) return "zlib says " + std::to_string(result);
    if (size != expected_size) return "inflates to " + std::to_string(size) + " bytes";
    return "";
}

bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    const std::size_t n = static_cast<std::size_t>(a.width()) * BytesPerPixel(a.format());
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), n) != 0) return false;
    }
    return true;
}

// Whether an independent decoder reads the file as the pixels `expected` holds.
bool IndependentDecoderAgrees(const std::vector<uint8_t>& file, const PixelBuffer& expected) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                          &height, &channels, 4);
    if (rgba == nullptr) return false;
    std::unique_ptr<stbi_uc, void (*)(void*)> release(rgba, stbi_image_free);
    if (width != expected.width() || height != expected.height()) return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const stbi_uc* p = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
            const uint32_t argb =
                uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            if (argb != expected.GetPixel(x, y)) return false;
        }
    }
    return true;
}

const char* Name(PixelFormat f) {
    static const char* const NAMES[] = {"grey 8", "alpha 8", "BGR 24",
                                        "RGB 24", "BGRA 32", "RGBA 32"};
    return NAMES[static_cast<int>(f)];
}

constexpr auto FORMATS = ALL_PIXEL_FORMATS;

// Every format at sizes from one pixel to several bands, at the edges of bands (bands of a
// few rows, rows one short of, at and one past a band's end, a last band of one row) and across the
// levels: the file decodes, through libpng and through an independent decoder, to the pixels
// WritePNG's file decodes to, and its zlib stream is whole.
TEST(PngEncoderTest, DecodesToWhatWritePNGGivesInEveryFormatAndAtBandEdges) {
    struct Case {
        int width;
        int extra_bands;  // height: this many whole bands, then `rows` more
        int rows;
        int level;
        bool smooth;
    };
    const Case cases[] = {
        {1, 0, 1, 6, false},    {5, 0, 3, 9, true},     {33, 0, 7, 0, true},
        {300, 1, -1, 1, true},  {300, 1, 0, 2, true},   {300, 1, 1, 1, false},
        {300, 2, 1, 6, true},   {16384, 2, 0, 1, true}, {16384, 0, 2, 4, false},
        {1000, 2, -1, 3, true},
    };
    for (const PixelFormat format : FORMATS) {
        for (const Case& c : cases) {
            // These images are far too small for the cap on the number of bands.
            const int band = PNGBandRows(c.width, 1, format);
            const int height = c.extra_bands * band + c.rows;
            SCOPED_TRACE(std::string(Name(format)) + " " + std::to_string(c.width) + " x " +
                         std::to_string(height) + " (bands of " + std::to_string(band) +
                         " rows), level " + std::to_string(c.level));
            const auto image = RandomImage(format, c.width, height, c.smooth, 7u + c.width);
            const auto file = EncodeInBands(image, c.level, 3);
            const std::size_t filtered =
                static_cast<std::size_t>(height) *
                (1 + static_cast<std::size_t>(c.width) *
                         (format == PixelFormat::Alpha8 ? 4 : BytesPerPixel(format)));
            EXPECT_EQ(InflateImageData(file, filtered), "");
            const auto decoded = Decode(file);
            const auto reference = Decode(EncodeWithLibpng(image, c.level));
            EXPECT_TRUE(decoded && reference && SamePixels(*decoded, *reference));
            EXPECT_TRUE(reference && IndependentDecoderAgrees(file, *reference));
        }
    }
}

// The bands are fixed by the image, not by the threads: any number of threads, and rows given
// in pieces of any size, write the same bytes. Several encoders also run at once.
TEST(PngEncoderTest, BytesDoNotDependOnTheThreadCount) {
    const auto image = RandomImage(PixelFormat::RGBA32, 200,
                                   2 * PNGBandRows(200, 1, PixelFormat::RGBA32) + 5, true, 3);
    const auto expected = EncodeInBands(image, 6, 1);
    // Also with the rows in flight bounded to one band and to two, which limits the threads.
    const std::size_t band = static_cast<std::size_t>(PNGBandRows(200, 1, PixelFormat::RGBA32)) *
                             200 * BytesPerPixel(PixelFormat::RGBA32);
    const PNGWriteOptions options[] = {{.threads = 2},
                                       {.threads = 3},
                                       {.threads = 8},
                                       {.threads = 0},
                                       {.threads = 4, .in_flight_bytes = 1},
                                       {.threads = 0, .in_flight_bytes = 2 * band}};
    constexpr std::size_t N = std::size(options);
    std::vector<std::vector<uint8_t>> written(N);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < N; ++i) {
        callers.emplace_back([&, i] {
            auto s = std::make_shared<MemoryStream>();
            if (WritePNGParallel(s, image, options[i]) == 1) written[i] = s->data();
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(written[i], expected)
            << options[i].threads << " threads, " << options[i].in_flight_bytes << " in flight";
    }

    auto s = std::make_shared<MemoryStream>();
    PNGEncoder encoder(s, image->width(), image->height(), image->format(), {.threads = 4});
    for (int y = 0, piece = 1; y < image->height(); piece = piece * 3 + 1) {
        const int count = std::min(piece, image->height() - y);
        encoder.WriteRows(*image, y, count);
        y += count;
    }
    encoder.Finish();
    EXPECT_EQ(s->data(), expected) << "rows given in pieces of 1, 4, 13, 40 ...";
}

// What the encoder refuses, each with its reason, and the stream's own failure at any point of
// the file (the header, a band, the end) reaching the caller unchanged.
TEST(PngEncoderTest, RefusesWhatDoesNotFitAndPassesOnTheStreamsFailures) {
    const auto image = RandomImage(PixelFormat::RGB24, 100, 3000, true, 5);
    const auto other = RandomImage(PixelFormat::RGBA32, 100, 10, true, 5);
    struct Case {
        const char* what;
        std::function<void(PNGEncoder&)> calls;
        const char* message;
    };
    const Case cases[] = {
        {"another format", [&](PNGEncoder& e) { e.WriteRows(*other, 0, 1); }, "do not match"},
        {"rows past the buffer", [&](PNGEncoder& e) { e.WriteRows(*image, 2990, 11); },
         "outside the buffer"},
        {"a negative count", [&](PNGEncoder& e) { e.WriteRows(*image, 5, -1); },
         "outside the buffer"},
        {"too many rows",
         [&](PNGEncoder& e) {
             e.WriteRows(*image, 0, 3000);
             e.WriteRows(*image, 0, 1);
         },
         "more rows than"},
        {"too few rows",
         [&](PNGEncoder& e) {
             e.WriteRows(*image, 0, 2999);
             e.Finish();
         },
         "got 2999 of its 3000 rows"},
        {"a call after a failure",
         [&](PNGEncoder& e) {
             try {
                 e.WriteRows(*other, 0, 1);
             } catch (const CodecError&) {
             }
             e.WriteRows(*image, 0, 1);
         },
         "failed earlier"},
    };
    for (const Case& c : cases) {
        PNGEncoder encoder(std::make_shared<MemoryStream>(), 100, 3000, PixelFormat::RGB24);
        try {
            c.calls(encoder);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.fault(), CodecFault::Invalid) << c.what;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }

    EXPECT_THROW(PNGEncoder(nullptr, 1, 1, PixelFormat::RGB24), CodecError);
    EXPECT_THROW(PNGEncoder(std::make_shared<MemoryStream>(), 1, 1, static_cast<PixelFormat>(6)),
                 std::invalid_argument);
    CodecError error;
    auto empty = std::make_shared<MemoryStream>();
    EXPECT_EQ(WritePNGParallel(empty, PixelBuffer::Create(0, 0, PixelFormat::RGBA32), {}, &error),
              0);
    EXPECT_EQ(error.fault(), CodecFault::Invalid);
    EXPECT_TRUE(empty->data().empty()) << "nothing written for a refused image";
    EXPECT_EQ(WritePNGParallel(empty, nullptr, {}, &error), 0);
    EXPECT_EQ(error.fault(), CodecFault::NoInput);

    const std::size_t size = EncodeInBands(image, 6, 2).size();
    for (const std::size_t limit : {std::size_t{10}, size / 2, size - 1}) {
        auto s = std::make_shared<MemoryStream>(std::vector<uint8_t>{}, limit);
        EXPECT_THROW(WritePNGParallel(s, image, {.threads = 2}), StreamWriteError)
            << "a stream that takes " << limit << " of " << size << " bytes";
    }
}

TEST(PngEncoderTest, SavesAFileWholeOrNotAtAll) {
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("tocklet_png_encoder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto image = RandomImage(PixelFormat::BGRA32, 300, 900, true, 9);
    CodecError error;
    ASSERT_TRUE(SavePNGFileParallel((dir / "out.png").string(), image, {}, &error)) << error.what();
    EXPECT_EQ(testing::SlurpBytes(dir / "out.png"), EncodeInBands(image, 6, 0));
    EXPECT_FALSE(SavePNGFileParallel((dir / "no" / "out.png").string(), image, {}, &error));
    EXPECT_EQ(error.fault(), CodecFault::File);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tocklet
