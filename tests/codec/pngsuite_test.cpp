// Every image of the PNG conformance suite through ReadPNG: the valid ones decode to the pixel
// format the colour type calls for, at the size the file name encodes, with the same pixels as
// an independent decoder; the deliberately broken ones (names starting with x) give none.
// The images live outside the repository: where they are absent each test reports itself
// skipped, naming the folder; under CI (CI=true) their absence is a failure.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_files.h"
#include "tocklet/codec/png.h"
#include "tocklet/codec/png_encoder.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

const fs::path SUITE_DIR = TOCKLET_PNGSUITE_DIR;

// Stands in for the file names when the folder is missing, so that the missing images show in
// the report as a skipped (or, under CI, failed) test instead of no test at all.
const std::string FOLDER_MISSING = "FolderMissing";

bool SuiteFolderExists() {
    std::error_code ec;
    return fs::is_directory(SUITE_DIR, ec);
}

std::string MissingFolderMessage() {
    return "PNG conformance images not found in " + SUITE_DIR.string() +
           "; configure with -DTOCKLET_PNGSUITE_DIR=<folder>";
}

bool RequiredByCI() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// Ends the test when the folder is missing: skipped with the reason, or failed under CI.
#define REQUIRE_SUITE_FOLDER()                                                       \
    do {                                                                             \
        if (!SuiteFolderExists()) {                                                  \
            if (RequiredByCI())                                                      \
                FAIL() << "CI=true requires the images: " << MissingFolderMessage(); \
            GTEST_SKIP() << MissingFolderMessage();                                  \
        }                                                                            \
    } while (false)

std::vector<std::string> SuiteFiles() {
    std::vector<std::string> names;
    if (!SuiteFolderExists()) return {FOLDER_MISSING};
    for (const auto& e : fs::directory_iterator(SUITE_DIR)) {
        if (e.path().extension() == ".png") names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file has a chunk of this type, found by walking the chunks themselves.
bool HasChunk(const std::vector<uint8_t>& file, const char* type) {
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

// The names read like "basn3p08": colour type in the fifth place. The s01 to s40 images are 1 to
// 40 pixels square; the pixel-aspect ones are 8 by 32 (cdf), 32 by 8 (cdh) and 8 by 8 (cds); all
// others are 32 by 32.
PixelFormat ExpectedFormat(const std::string& name, bool transparency) {
    switch (name[4]) {
        case '0':
            return transparency ? PixelFormat::RGBA32 : PixelFormat::Grey8;
        case '2':
        case '3':
            return transparency ? PixelFormat::RGBA32 : PixelFormat::RGB24;
        default:
            return PixelFormat::RGBA32;
    }
}

std::pair<int, int> ExpectedSize(const std::string& name) {
    if (name[0] == 's' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        const int side = std::stoi(name.substr(1, 2));
        return {side, side};
    }
    if (name.starts_with("cdf")) return {8, 32};
    if (name.starts_with("cdh")) return {32, 8};
    if (name.starts_with("cds")) return {8, 8};
    return {32, 32};
}

TEST(PngSuiteFolderTest, HoldsValidAndBrokenImages) {
    REQUIRE_SUITE_FOLDER();
    const auto names = SuiteFiles();
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n[0] == 'x'; }));
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](auto& n) { return n[0] != 'x'; }));
}

class PngSuiteTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PngSuiteTest, DecodesLikeAnIndependentDecoderOrIsRefused) {
    REQUIRE_SUITE_FOLDER();
    const std::string& name = GetParam();
    const auto file = testing::SlurpBytes(SUITE_DIR / (name + ".png"));
    ASSERT_GE(file.size(), 8u);
    auto stream = std::make_shared<MemoryStream>(file);

    if (name[0] == 'x') {
        EXPECT_EQ(ReadPNG(stream), nullptr);
        return;
    }

    auto pixels = ReadPNG(stream);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(stream->position(), file.size()) << "the stream stops right after IEND";
    EXPECT_EQ(pixels->format(), ExpectedFormat(name, HasChunk(file, "tRNS")));
    EXPECT_EQ(std::pair(pixels->width(), pixels->height()), ExpectedSize(name));

    int width = 0, height = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width,
                                          &height, &channels, 4);
    ASSERT_NE(rgba, nullptr) << stbi_failure_reason();
    std::unique_ptr<stbi_uc, void (*)(void*)> release(rgba, stbi_image_free);
    ASSERT_EQ(width, pixels->width());
    ASSERT_EQ(height, pixels->height());
    int mismatches = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const stbi_uc* p = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
            const uint32_t expected =
                uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
            if (pixels->GetPixel(x, y) != expected && ++mismatches <= 3) {
                ADD_FAILURE() << std::hex << "pixel " << std::dec << x << "," << y << ": 0x"
                              << std::hex << pixels->GetPixel(x, y) << ", expected 0x" << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// A region read (interlaced images among them) gives the region of the whole image, and reads the
// file to its end as the whole read does.
TEST_P(PngSuiteTest, ARegionIsTheSameRectangleOfTheWholeImage) {
    REQUIRE_SUITE_FOLDER();
    const std::string& name = GetParam();
    if (name[0] == 'x') return;
    const auto file = testing::SlurpBytes(SUITE_DIR / (name + ".png"));
    const auto whole = ReadPNG(std::make_shared<MemoryStream>(file));
    ASSERT_NE(whole, nullptr);
    auto stream = std::make_shared<MemoryStream>(file);
    CodecError error;
    const auto part = PNGReader(stream).ReadImage(PNGRegion{3, 2, whole->width() - 5, 7}, &error);
    ASSERT_NE(part, nullptr) << error.what();
    EXPECT_EQ(stream->position(), file.size());
    ASSERT_EQ(part->format(), whole->format());
    ASSERT_EQ(part->width(), std::max(0, whole->width() - 5));
    ASSERT_EQ(part->height(), std::min(7, std::max(0, whole->height() - 2)));
    for (int y = 0; y < part->height(); ++y) {
        for (int x = 0; x < part->width(); ++x)
            ASSERT_EQ(part->GetPixel(x, y), whole->GetPixel(x + 3, y + 2)) << x << "," << y;
    }
}

// Each valid image, decoded, then written again by the encoder that works in bands, decodes to
// the same pixels.
TEST_P(PngSuiteTest, WrittenAgainInBandsDecodesToTheSamePixels) {
    REQUIRE_SUITE_FOLDER();
    const std::string& name = GetParam();
    if (name[0] == 'x') return;
    const auto image =
        ReadPNG(std::make_shared<MemoryStream>(testing::SlurpBytes(SUITE_DIR / (name + ".png"))));
    ASSERT_NE(image, nullptr);
    auto out = std::make_shared<MemoryStream>();
    CodecError error;
    ASSERT_EQ(WritePNGParallel(out, image, {.level = 6, .threads = 2}, &error), 1) << error.what();
    const auto again = ReadPNG(std::make_shared<MemoryStream>(out->data()), &error);
    ASSERT_NE(again, nullptr) << error.what();
    ASSERT_EQ(again->format(), image->format());
    ASSERT_EQ(std::pair(again->width(), again->height()),
              std::pair(image->width(), image->height()));
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x)
            ASSERT_EQ(again->GetPixel(x, y), image->GetPixel(x, y)) << x << "," << y;
    }
}

// Decoded straight into RGBA 32, every image has the bytes of its stored form converted to RGBA
// 32, a region too; a broken one is refused the same way.
TEST_P(PngSuiteTest, DecodedAsRgbaItIsTheStoredImageConverted) {
    REQUIRE_SUITE_FOLDER();
    const std::string& name = GetParam();
    const auto file = testing::SlurpBytes(SUITE_DIR / (name + ".png"));
    CodecError stored_error, rgba_error;
    const auto stored = ReadPNG(std::make_shared<MemoryStream>(file), &stored_error);
    auto stream = std::make_shared<MemoryStream>(file);
    PNGReader reader(stream, {}, PNGPixels::RGBA32);
    const auto header = reader.ReadHeader();
    const auto rgba = reader.ReadImage(&rgba_error);
    if (name[0] == 'x') {
        EXPECT_EQ(rgba, nullptr);
        EXPECT_EQ(rgba_error.fault(), stored_error.fault());
        EXPECT_STREQ(rgba_error.what(), stored_error.what());
        return;
    }
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(rgba, nullptr) << rgba_error.what();
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->format, PixelFormat::RGBA32);
    EXPECT_EQ(stream->position(), file.size());
    const auto converted = stored->Convert(PixelFormat::RGBA32);
    ASSERT_EQ(rgba->format(), PixelFormat::RGBA32);
    ASSERT_EQ(std::pair(rgba->width(), rgba->height()),
              std::pair(converted->width(), converted->height()));
    const std::size_t row_bytes = static_cast<std::size_t>(rgba->width()) * 4;
    for (int y = 0; y < rgba->height(); ++y)
        ASSERT_EQ(std::memcmp(rgba->Row(y), converted->Row(y), row_bytes), 0) << "row " << y;

    const auto part = PNGReader(std::make_shared<MemoryStream>(file), {}, PNGPixels::RGBA32)
                          .ReadImage(PNGRegion{3, 2, rgba->width() - 5, 7});
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->format(), PixelFormat::RGBA32);
    for (int y = 0; y < part->height(); ++y) {
        ASSERT_EQ(std::memcmp(part->Row(y), converted->Row(y + 2) + 12,
                              static_cast<std::size_t>(part->width()) * 4),
                  0)
            << "region row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteTest, ::testing::ValuesIn(SuiteFiles()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PngSuiteTest);

}  // namespace
}  // namespace tocklet
