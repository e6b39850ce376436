#include "tocklet/platform/image.h"

#include <gtest/gtest.h>

namespace tocklet {
namespace {

TEST(ImageTest, FramesAreCutRowMajorIntoBuffersOfTheirOwn) {
    // A 130 by 115 sheet in 16 by 16 cells of 8 by 7: the spare columns and rows are unused.
    auto sheet = PixelBuffer::Create(130, 115, PixelFormat::RGBA32);
    for (int y = 0; y < 115; ++y)
        for (int x = 0; x < 130; ++x)
            sheet->SetPixel(x, y, 0xFF000000u | uint32_t(x << 8 | y));
    auto image = Image::Cut(*sheet, 8, 7, 16, 256);
    ASSERT_EQ(image->FrameCount(), 256);
    EXPECT_EQ(image->FrameWidth(), 8);
    EXPECT_EQ(image->FrameHeight(), 7);
    // Frame 65 is the cell at column 1, row 4: top-left pixel (8, 28).
    EXPECT_EQ(image->Frame(65)->GetPixel(0, 0), sheet->GetPixel(8, 28));
    EXPECT_EQ(image->Frame(255)->GetPixel(7, 6), sheet->GetPixel(127, 111));
    // A frame is a copy: changing the sheet afterwards does not reach it.
    sheet->SetPixel(8, 28, 0);
    EXPECT_NE(image->Frame(65)->GetPixel(0, 0), 0u);
}

TEST(ImageTest, CellsOutsideTheSheetAreRefused) {
    auto sheet = PixelBuffer::Create(16, 16, PixelFormat::RGBA32);
    EXPECT_THROW(Image::Cut(*sheet, 2, 2, 16, 256), std::invalid_argument);
    EXPECT_THROW(Image::Cut(*sheet, 1, 1, 0, 4), std::invalid_argument);
    EXPECT_EQ(Image::Cut(*sheet, 0, 0, 16, 256)->FrameCount(), 256);  // empty cells are fine
}

}  // namespace
}  // namespace tocklet
