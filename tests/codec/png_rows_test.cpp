// PNGs a band of rows at a time: every conformance image read by rows gives what the whole read
// gives (interlaced ones too), and fails where it fails; a PNG written by rows has the bytes of
// the whole write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_files.h"
#include "tocklet/codec/png.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

// Loads the whole file into memory first, so each call gives an independent stream starting at the
// first byte; the test below needs one for each of its two readers.
std::shared_ptr<Stream> FileStream(const fs::path& path) {
    const std::vector<uint8_t> bytes = testing::SlurpBytes(path);
    return std::make_shared<MemoryStream>(bytes);
}

TEST(PngRowsTest, ConformanceImagesReadByRowsAsWhole) {
    const fs::path folder = TOCKLET_PNGSUITE_DIR;
    if (!fs::is_directory(folder)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "CI=true requires " << folder;
        GTEST_SKIP() << "PNG conformance images not found in " << folder;
    }
    // Counted so that the checks after the loop can fail if the folder held no interlaced image or
    // no refused one, which would leave those paths untested.
    int interlaced = 0, refused = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        // Stays null both when ReadPNG returns null and when it throws StreamReadError, so either
        // way of failing counts as a refusal.
        std::shared_ptr<PixelBuffer> whole;
        try {
            whole = ReadPNG(FileStream(entry.path()));
        } catch (const StreamReadError&) {
        }
        PNGReader reader(FileStream(entry.path()));
        const std::optional<PNGHeader> header = reader.ReadHeader();
        bool ok = header.has_value();
        std::shared_ptr<PixelBuffer> rows;
        if (ok) {
            rows = PixelBuffer::Create(header->width, header->height, header->format);
            try {
                // Each band lands at its own row y of the one buffer, and the last is cut to what
                // remains: 32 rows are read as six bands of 5 and one of 2. The first failed band
                // ends the loop.
                for (int y = 0; ok && y < header->height; y += 5)
                    ok = reader.ReadNextRows(*rows, y, std::min(5, header->height - y));
            } catch (const StreamReadError&) {
                ok = false;
            }
        }
        // Past this check and the skip below, both buffers are non-null.
        ASSERT_EQ(ok, whole != nullptr);
        if (!ok) {
            ++refused;
            continue;
        }
        // Adds 1 when the first "i" of the name is at index 3, as in basi0g01.png; basn0g01.png
        // has none and adds 0.
        interlaced += entry.path().filename().string().find("i") == 3;
        ASSERT_EQ(rows->format(), whole->format());
        for (int y = 0; y < whole->height(); ++y)
            for (int x = 0; x < whole->width(); ++x)
                ASSERT_EQ(rows->GetPixel(x, y), whole->GetPixel(x, y)) << x << "," << y;
    }
    EXPECT_GT(interlaced, 0);
    EXPECT_GT(refused, 0);
}

TEST(PngRowsTest, WritingByRowsGivesTheWholeWritesBytes) {
    uint32_t seed = 3;
    for (const PixelFormat format : ALL_PIXEL_FORMATS) {
        for (const int level : {0, 4, 9}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " level " +
                         std::to_string(level));
            auto image = PixelBuffer::Create(37, 23, format);
            // The seed runs on from one image to the next, wrapping modulo 2^32, so the pixels are
            // varied yet the same on every run.
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    image->SetPixel(x, y, seed = seed * 1664525u + 1013904223u);
            auto whole = std::make_shared<MemoryStream>();
            ASSERT_EQ(WritePNG(whole, image, level), 1);
            auto banded = std::make_shared<MemoryStream>();
            PNGWriter writer(banded, 37, 23, format, level);
            // y advances by the old band before band changes, so bands start at rows 0, 1, 3, 6,
            // 10, 15 and 21; the last, nominally 7 rows, is cut to 2.
            for (int y = 0, band = 1; y < 23; y += band, band = band % 7 + 1)
                writer.WriteRows(*image, y, std::min(band, 23 - y));
            writer.Finish();
            EXPECT_EQ(banded->data(), whole->data());
        }
    }
}

TEST(PngRowsTest, WriterRefusesRowsItHasNoRoomForAndAnEarlyEnd) {
    // One row taller than the writer's image, so rows 0 and 1 exist in the buffer and the second
    // call fails on the writer's count: 2 + 2 exceeds 3.
    auto image = PixelBuffer::Create(4, 4, PixelFormat::RGBA32);
    PNGWriter writer(std::make_shared<MemoryStream>(), 4, 3, PixelFormat::RGBA32, 4);
    writer.WriteRows(*image, 0, 2);
    EXPECT_THROW(writer.WriteRows(*image, 0, 2), CodecError);
    EXPECT_THROW(writer.Finish(), CodecError);
    EXPECT_THROW(PNGWriter(std::make_shared<MemoryStream>(), 0, 3, PixelFormat::RGBA32, 4),
                 CodecError);
    // A stream that refuses the bytes: its own error, unchanged.
    EXPECT_THROW(PNGWriter(std::make_shared<MemoryStream>(std::vector<uint8_t>{}, 10), 4, 3,
                           PixelFormat::RGBA32, 4),
                 StreamWriteError);
    // A value that is none of the six formats is refused, not written as some other format.
    EXPECT_THROW(PNGWriter(std::make_shared<MemoryStream>(), 4, 3, static_cast<PixelFormat>(6), 4),
                 std::invalid_argument);
}

}  // namespace
}  // namespace tocklet
