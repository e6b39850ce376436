/*
 * Checks how PixelBuffer lays out its rows and bytes and how it converts between formats. SetPixel
 * and GetPixel speak 0xAARRGGBB whatever the storage, so the tests also look at the raw bytes
 * through PixelAddress and Row.
 */
#include "tocklet/platform/pixel_buffer.h"

#include <gtest/gtest.h>

namespace tocklet {
namespace {

TEST(PixelBufferTest, RowsAreAligned) {
    auto p = PixelBuffer::Create(5, 3, PixelFormat::RGB24, 4);
    EXPECT_EQ(p->pitch(), 16u);  // 15 bytes rounded up
    // Rows step by the pitch, not by their 15 bytes of pixels: row 2 starts at byte 32, and pixel
    // 1 lies 3 bytes further, at 35.
    EXPECT_EQ(p->PixelAddress(1, 2), p->data() + 2 * 16 + 3);
    EXPECT_EQ(PixelBuffer::Create(5, 3, PixelFormat::Grey8, 1)->pitch(), 5u);
    EXPECT_EQ(PixelBuffer::Create(0, 0, PixelFormat::RGBA32)->pitch(), 0u);
}

TEST(PixelBufferTest, BadSizesAndAlignmentsAreRefused) {
    EXPECT_THROW(PixelBuffer::Create(-1, 2, PixelFormat::RGBA32), std::invalid_argument);
    EXPECT_THROW(PixelBuffer::Create(2, 2, PixelFormat::RGBA32, 3), std::invalid_argument);
    EXPECT_THROW(PixelBuffer::Create(2, 2, PixelFormat::RGBA32, 0), std::invalid_argument);
}

// The two values differ where a format drops channels: without alpha, 0x80 reads back as 0xFF, and
// Alpha8 loses the colour and reads back white.
struct FormatCase {
    PixelFormat format;
    uint32_t written;
    uint32_t read_back;
    std::vector<uint8_t> bytes;
};

TEST(PixelBufferTest, EachFormatStoresItsByteOrderAndReadsAsArgb) {
    const FormatCase cases[] = {
        {PixelFormat::RGBA32, 0x80112233, 0x80112233, {0x11, 0x22, 0x33, 0x80}},
        {PixelFormat::BGRA32, 0x80112233, 0x80112233, {0x33, 0x22, 0x11, 0x80}},
        {PixelFormat::RGB24, 0x80112233, 0xFF112233, {0x11, 0x22, 0x33}},
        {PixelFormat::BGR24, 0x80112233, 0xFF112233, {0x33, 0x22, 0x11}},
        {PixelFormat::Alpha8, 0x80112233, 0x80FFFFFF, {0x80}},
        {PixelFormat::Grey8, 0x20646464, 0xFF646464, {0x64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        auto p = PixelBuffer::Create(2, 2, c.format);
        p->SetPixel(1, 1, c.written);
        EXPECT_EQ(p->GetPixel(1, 1), c.read_back);
        EXPECT_EQ(
            std::vector<uint8_t>(p->PixelAddress(1, 1), p->PixelAddress(1, 1) + c.bytes.size()),
            c.bytes);
        // This pixel was not written, so its stored bytes must still be zero. Alpha is masked off
        // because formats without one read as opaque.
        EXPECT_EQ(p->GetPixel(0, 0) & 0x00FFFFFF, c.format == PixelFormat::Alpha8 ? 0xFFFFFFu : 0u);
    }
}

TEST(PixelBufferTest, ConversionGoesThroughArgb) {
    auto alpha = PixelBuffer::Create(2, 1, PixelFormat::Alpha8);
    alpha->SetPixel(0, 0, 0x7F000000);
    auto rgba = alpha->Convert(PixelFormat::RGBA32);
    EXPECT_EQ(rgba->format(), PixelFormat::RGBA32);
    EXPECT_EQ(rgba->GetPixel(0, 0), 0x7FFFFFFFu);  // white with that alpha
    EXPECT_EQ(rgba->GetPixel(1, 0), 0x00FFFFFFu);

    // Colours are stored in grey by their luma.
    auto luma = PixelBuffer::Create(3, 1, PixelFormat::Grey8);
    luma->SetPixel(0, 0, 0xFFFF0000);
    luma->SetPixel(1, 0, 0xFF00FF00);
    luma->SetPixel(2, 0, 0xFF0000FF);
    // The weights 77, 150 and 29 add up to 256, so a grey keeps its value: 128 * 256 / 256 is 128.
    // The division drops the fraction, as in blue's 28.9, stored as 28.
    EXPECT_EQ(luma->Row(0)[0], 76);   // 77 * 255 / 256
    EXPECT_EQ(luma->Row(0)[1], 149);  // 150 * 255 / 256
    EXPECT_EQ(luma->Row(0)[2], 28);   // 29 * 255 / 256

    auto grey = PixelBuffer::Create(1, 1, PixelFormat::Grey8);
    grey->SetPixel(0, 0, 0xFF808080);
    EXPECT_EQ(grey->Convert(PixelFormat::BGRA32)->GetPixel(0, 0), 0xFF808080u);
}

}  // namespace
}  // namespace tocklet
