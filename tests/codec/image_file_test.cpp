// JPEG and WebP against the reference programs of their libraries' own projects: files made by
// cjpeg and cwebp read here pixel for pixel as djpeg and dwebp read them, and files written here
// read by djpeg and dwebp; damaged files refused with a reason; formats told by content.
#include "tocklet/codec/image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tocklet/platform/file_writer.h"

namespace tocklet {
namespace {

namespace fs = std::filesystem;

using testing::RunCommand;
using testing::Slurp;
using testing::SlurpBytes;

// Gives each test a directory of its own, where the reference programs run and where the file
// names passed to Path, Run and Read are resolved.
class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run side by side apart. A directory
        // left by an earlier process with the same id is removed first, so old output can't pass
        // for new.
        dir_ = fs::temp_directory_path() /
               ("tocklet_image_file_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Whether the reference programs are installed (script/setup installs them); under CI they
    // must be.
    static bool Have(const char* program) {
        // The shell's `command -v` succeeds only when it can find the program; its output is
        // dropped and the exit status decides.
        if (std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0) {
            return true;
        }
        const char* ci = std::getenv("CI");
        // The failure is not fatal: the caller still gets false and skips, but the test counts as
        // failed, so a CI run can't pass by leaving the comparison out.
        if (ci && std::string(ci) == "true") ADD_FAILURE() << program << " is not installed";
        return false;
    }

    void Run(const std::string& command) const {
        // The command goes to a shell unquoted, so one options string such as "-quality 40 -sample
        // 1x1" splits into its separate arguments.
        const auto run = RunCommand("cd '" + dir_.string() + "' && " + command, dir_);
        // A fatal failure here leaves just this helper, not the calling test, which goes on to its
        // own checks of the output.
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
    }

    // A picture with smooth parts and edges, so that the codecs' rounding shows.
    static std::shared_ptr<PixelBuffer> Picture(int width, int height, PixelFormat format) {
        auto image = PixelBuffer::Create(width, height, format);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Red and green are ramps across and down, blue is a checker of 5 by 3 blocks that
                // jumps between 20 and 220, and alpha changes from pixel to pixel, with 0 at the
                // corner. Since x < width and y < height, each value stays within 255 and can't
                // spill into its neighbour when packed.
                const uint32_t a = (x * 37 + y * 11) % 256, r = x * 255 / width,
                               g = y * 255 / height, b = ((x / 5 + y / 3) % 2) * 200 + 20;
                image->SetPixel(x, y, a << 24 | r << 16 | g << 8 | b);
            }
        }
        return image;
    }

    // The pixels of a PNM or PAM file (P5 grey, P6 RGB, P7 RGB_ALPHA) as ARGB.
    static std::vector<uint32_t> Netpbm(const std::string& bytes, int* width, int* height) {
        // P5 and P6 carry width, height and maximum as bare numbers, while P7 has named lines up
        // to ENDHDR. After that the samples of the three are read alike, with `channels` as the
        // one difference.
        std::istringstream in(bytes);
        std::string magic;
        in >> magic;
        int channels = 0, maxval = 0;
        if (magic == "P7") {
            for (std::string key; in >> key && key != "ENDHDR";) {
                if (key == "WIDTH") in >> *width;
                if (key == "HEIGHT") in >> *height;
                if (key == "DEPTH") in >> channels;
                if (key == "MAXVAL") in >> maxval;
                // The value of this line is a word, not a number; it is read into `key` and
                // dropped when the loop reads the next key.
                if (key == "TUPLTYPE") in >> key;
            }
        } else {
            in >> *width >> *height >> maxval;
            channels = magic == "P5" ? 1 : 3;
        }
        // Exactly one whitespace byte separates the header from the samples. Skipping whitespace
        // with >> would also eat first samples that happen to equal a space or a newline.
        in.get();
        // A maximum of 255 means one byte per sample, which the loop below relies on.
        EXPECT_EQ(maxval, 255);
        std::vector<uint32_t> pixels;
        for (int i = 0; i < *width * *height; ++i) {
            // Alpha starts at 255, so files without an alpha channel come out opaque.
            uint8_t c[4] = {0, 0, 0, 255};
            for (int k = 0; k < channels; ++k)
                c[k] = static_cast<uint8_t>(in.get());
            // A grey sample fills the three colours: 0x80 becomes 0xFF808080.
            if (channels == 1) c[1] = c[2] = c[0];
            pixels.push_back(uint32_t{c[3]} << 24 | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 |
                             c[2]);
        }
        // Reading the last byte leaves the stream good; only a read past the end spoils it. Extra
        // bytes after the samples go unnoticed.
        EXPECT_TRUE(in.good()) << "file too short";
        return pixels;
    }

    // `image` equals the Netpbm file `name`, pixel for pixel.
    void ExpectEqual(const PixelBuffer& image, const std::string& name) const {
        int width = 0, height = 0;
        const std::vector<uint32_t> want = Netpbm(Slurp(Path(name)), &width, &height);
        // The sizes must agree before the loop, since `want` is indexed with the width of the
        // Netpbm file, row by row.
        ASSERT_EQ(image.width(), width);
        ASSERT_EQ(image.height(), height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(image.GetPixel(x, y), want[y * width + x])
                    << name << " at " << x << "," << y;
    }

    std::shared_ptr<PixelBuffer> Read(const std::string& name, CodecError* error = nullptr) const {
        return ReadImageFile(Path(name), {}, error);
    }

    fs::path dir_;
};

TEST_F(ImageFileTest, JpegFilesReadAsDjpegReadsThem) {
    if (!Have("cjpeg") || !Have("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    // 61 and 47 are not multiples of 8, so the blocks at the right and bottom edges are only
    // partly covered by the picture.
    ASSERT_TRUE(SavePNGFile(Path("colour.png"), Picture(61, 47, PixelFormat::RGB24), 1));
    ASSERT_TRUE(SavePNGFile(Path("grey.png"), Picture(61, 47, PixelFormat::Grey8), 1));
    // cjpeg reads PNM: the pictures are written as PPM and PGM here.
    for (const char* name : {"colour", "grey"}) {
        const auto image = Read(std::string(name) + ".png");
        ASSERT_NE(image, nullptr);
        const bool grey = image->format() == PixelFormat::Grey8;
        // The size is written out by hand and has to match the pictures above and the loops below.
        std::string pnm = std::string(grey ? "P5" : "P6") + "\n61 47\n255\n";
        for (int y = 0; y < 47; ++y) {
            for (int x = 0; x < 61; ++x) {
                const uint32_t p = image->GetPixel(x, y);
                if (grey) {
                    // In a grey picture the three colours are equal, so the lowest byte is the
                    // grey level.
                    pnm += static_cast<char>(p & 255);
                } else {
                    // P6 wants red, green, blue. Each cast keeps the low eight bits, which also
                    // drops the alpha.
                    pnm += {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                            static_cast<char>(p)};
                }
            }
        }
        testing::Put(dir_ / (std::string(name) + ".pnm"), pnm);
    }
    // The options vary what the decoder has to deal with: chroma at full or reduced resolution,
    // progressive scans, restart markers, optimised Huffman tables and single-channel files.
    const struct {
        const char* input;
        const char* options;
    } cases[] = {
        {"colour", ""},
        {"colour", "-quality 40 -sample 1x1"},
        {"colour", "-progressive -quality 75"},
        {"colour", "-restart 1 -sample 2x1"},
        {"colour", "-optimize -dct float"},
        {"grey", "-quality 60"},
        {"grey", "-progressive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.options);
        // Both readers decode the same t.jpg, so what cjpeg loses doesn't matter: the two results
        // must agree exactly, whatever the quality.
        Run(std::string("cjpeg ") + c.options + " -outfile t.jpg " + c.input + ".pnm");
        // With -pnm djpeg writes P5 for a grey file and P6 for a colour one, and Netpbm tells them
        // apart by that mark.
        Run("djpeg -pnm -outfile t.pnm t.jpg");
        const auto image = Read("t.jpg");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->format(),
                  std::string(c.input) == "grey" ? PixelFormat::Grey8 : PixelFormat::RGB24);
        ExpectEqual(*image, "t.pnm");
    }
}

// What is written here, djpeg reads as the reader here does. Alpha is laid over the background
// first, each channel rounded to nearest: a flat colour comes back within a level of the colour
// worked out by hand.
TEST_F(ImageFileTest, JpegsWrittenHereReadInDjpeg) {
    if (!Have("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs is not installed";
    for (const PixelFormat format : {PixelFormat::RGBA32, PixelFormat::Grey8, PixelFormat::RGB24}) {
        SCOPED_TRACE(static_cast<int>(format));
        ImageWriteOptions options;
        options.format = ImageFormat::JPEG;
        // At this quality the file differs from the picture, so the two readers are compared with
        // each other and not with the source.
        options.quality = 75;
        ASSERT_TRUE(WriteImageFile(Path("w.jpg"), Picture(40, 30, format), options));
        Run("djpeg -pnm -outfile w.pnm w.jpg");
        const auto image = Read("w.jpg");
        ASSERT_NE(image, nullptr);
        ExpectEqual(*image, "w.pnm");
    }
    // A flat colour with alpha 64 over the background (10, 200, 90): red
    // (240 × 64 + 10 × 191) / 255 = 67.7, 68; green (0 + 200 × 191) / 255 = 149.8, 150; blue
    // (100 × 64 + 90 × 191) / 255 = 92.5, 93.
    auto flat = PixelBuffer::Create(16, 16, PixelFormat::RGBA32);
    // 256 is 16 × 16, one step per pixel. The value unpacks as alpha 0x40 = 64, red 0xF0 = 240,
    // green 0 and blue 0x64 = 100.
    for (int i = 0; i < 256; ++i)
        flat->SetPixel(i % 16, i / 16, 0x40F00064u);
    ImageWriteOptions options;
    options.format = ImageFormat::JPEG;
    // The highest quality keeps the quantisation steps small enough for a tolerance of one level.
    options.quality = 100;
    // Opaque, with red 0x0A = 10, green 0xC8 = 200 and blue 0x5A = 90.
    options.background = 0xFF0AC85Au;
    ASSERT_TRUE(WriteImageFile(Path("flat.jpg"), flat, options));
    const auto image = Read("flat.jpg");
    ASSERT_NE(image, nullptr);
    const uint32_t p = image->GetPixel(8, 8);
    // One level of slack, since JPEG's conversion to luma and chroma and back rounds as well.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 68, 1);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 150, 1);
    EXPECT_NEAR(static_cast<int>(p & 255), 93, 1);
}

TEST_F(ImageFileTest, WebPFilesReadAsDwebpReadsThem) {
    if (!Have("cwebp") || !Have("dwebp")) GTEST_SKIP() << "webp is not installed";
    // Both sides are odd, so the chroma planes of a lossy WebP, half the size each way, have to
    // round up: 53 by 41 needs 27 by 21.
    ASSERT_TRUE(SavePNGFile(Path("alpha.png"), Picture(53, 41, PixelFormat::RGBA32), 1));
    ASSERT_TRUE(SavePNGFile(Path("opaque.png"), Picture(53, 41, PixelFormat::RGB24), 1));
    // The alpha picture is coded with its alpha kept exactly as well as with alpha compressed
    // lossily by -alpha_q, so both ways of storing transparency are read.
    const struct {
        const char* input;
        const char* options;
    } cases[] = {
        {"opaque.png", "-q 80"},     {"opaque.png", "-q 20 -sharp_yuv"},
        {"opaque.png", "-lossless"}, {"alpha.png", "-q 70"},
        {"alpha.png", "-lossless"},  {"alpha.png", "-q 50 -alpha_q 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.options);
        Run(std::string("cwebp -quiet ") + c.options + " " + c.input + " -o t.webp");
        // PAM output carries four channels, so alpha is compared too; for the opaque pictures it
        // must come back as 255.
        Run("dwebp -quiet t.webp -pam -o t.pam");
        const auto image = Read("t.webp");
        ASSERT_NE(image, nullptr);
        ExpectEqual(*image, "t.pam");
    }
}

// Lossy and lossless files written here read in dwebp as here; lossless gives back every pixel
// exactly, also the colour under alpha 0.
TEST_F(ImageFileTest, WebPsWrittenHereReadInDwebpAndLosslessRoundTrips) {
    if (!Have("dwebp")) GTEST_SKIP() << "webp is not installed";
    for (const PixelFormat format : {PixelFormat::RGBA32, PixelFormat::RGB24, PixelFormat::Grey8}) {
        for (const bool lossless : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (lossless ? " lossless" : ""));
            const auto picture = Picture(45, 33, format);
            ImageWriteOptions options;
            options.format = ImageFormat::WebP;
            options.lossless = lossless;
            ASSERT_TRUE(WriteImageFile(Path("w.webp"), picture, options));
            Run("dwebp -quiet w.webp -pam -o w.pam");
            const auto image = Read("w.webp");
            ASSERT_NE(image, nullptr);
            ExpectEqual(*image, "w.pam");
            // A lossy file has no exact pixels to expect; agreement with dwebp is as far as it can
            // be checked.
            if (!lossless) continue;
            // GetPixel gives ARGB for whichever format a buffer has, so a grey picture can be
            // compared with what the WebP reader returns.
            for (int y = 0; y < 33; ++y)
                for (int x = 0; x < 45; ++x)
                    ASSERT_EQ(image->GetPixel(x, y), picture->GetPixel(x, y)) << x << "," << y;
        }
    }
}

// Damaged files: each refused with a reason, never a crash, never a half image passed as whole.
TEST_F(ImageFileTest, DamagedFilesAreRefused) {
    ImageWriteOptions jpeg, webp;
    jpeg.format = ImageFormat::JPEG;
    webp.format = ImageFormat::WebP;
    const auto picture = Picture(64, 64, PixelFormat::RGB24);
    ASSERT_TRUE(WriteImageFile(Path("good.jpg"), picture, jpeg));
    ASSERT_TRUE(WriteImageFile(Path("good.webp"), picture, webp));
    const std::vector<uint8_t> j = SlurpBytes(Path("good.jpg")), w = SlurpBytes(Path("good.webp"));
    // Takes its own copy of the bytes, so the intact files stay available for the next case. The
    // size must be below the file's, as a larger one would pad with zeros.
    const auto cut = [](std::vector<uint8_t> bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Overwrites up to 40 bytes and stops at the end of the file. The length stays the same, so
    // the reader has to notice the damage itself and not a short file.
    const auto poke = [](std::vector<uint8_t> bytes, std::size_t at, uint8_t value) {
        for (std::size_t i = at; i < at + 40 && i < bytes.size(); ++i)
            bytes[i] = value;
        return bytes;
    };
    // Invalid means the format was recognised but the data is broken, NotAnImage that no known
    // signature was found, as with an empty file. A null message leaves the wording open, because
    // where the decoder trips over overwritten data depends on its bytes.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        CodecFault fault;
        const char* message;
    } cases[] = {
        {"jpeg cut in the data", cut(j, j.size() / 2), CodecFault::Invalid,
         "invalid JPEG data (JPEG data ends early)"},
        {"jpeg cut in the header", cut(j, 30), CodecFault::Invalid,
         "invalid JPEG data (JPEG data ends early)"},
        {"jpeg with a marker in its data", poke(j, j.size() / 2, 0xFF), CodecFault::Invalid,
         nullptr},
        {"webp cut in the data", cut(w, w.size() / 2), CodecFault::Invalid,
         "invalid WebP data (data ends early)"},
        {"webp cut in the header", cut(w, 20), CodecFault::Invalid,
         "invalid WebP data (data ends early)"},
        {"webp with garbage in its data", poke(w, 40, 0x55), CodecFault::Invalid, nullptr},
        {"text",
         {'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'},
         CodecFault::NotAnImage,
         "not a PNG, JPEG or WebP image"},
        {"empty", {}, CodecFault::NotAnImage, "not a PNG, JPEG or WebP image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so the format can come only from the content.
        WriteFileWhole(Path("bad"), c.bytes);
        CodecError error;
        EXPECT_EQ(Read("bad", &error), nullptr);
        EXPECT_EQ(error.fault(), c.fault) << error.what();
        // EXPECT_STREQ with a null expectation would demand a null message, hence the guard.
        if (c.message) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The size bounds come from the header, before the pixels are read, in the PNG reader's words.
TEST_F(ImageFileTest, SizeBoundsAreCheckedFromTheHeader) {
    for (const ImageFormat format : {ImageFormat::JPEG, ImageFormat::WebP}) {
        SCOPED_TRACE(std::string(ImageFormatName(format)));
        ImageWriteOptions options;
        options.format = format;
        // 300 × 20 is 6000 pixels, over the limit of 5000 set below.
        ASSERT_TRUE(WriteImageFile(Path("big"), Picture(300, 20, PixelFormat::RGB24), options));
        // Only the header: a reader that decoded first would find the file cut short.
        std::vector<uint8_t> bytes = SlurpBytes(Path("big"));
        // The cut has to leave the part of the header that holds the size but not the whole of the
        // pixel data. It differs by format because a JPEG carries its tables before the size.
        bytes.resize(format == ImageFormat::JPEG ? 700 : 64);
        WriteFileWhole(Path("head"), bytes);
        PNGLimits limits;
        limits.max_pixels = 5000;
        CodecError error;
        ImageReader reader(OpenStream(Path("head"), StreamMode::Read), limits);
        EXPECT_EQ(reader.ReadHeader(&error), std::nullopt);
        // The format is known even though the header was refused, as it is told from the signature
        // before the size is judged.
        EXPECT_EQ(reader.format(), format);
        EXPECT_EQ(error.fault(), CodecFault::TooLarge);
        EXPECT_STREQ(error.what(),
                     "image is 300 \u00d7 20 (6000 pixels), over the limit of 5000 pixels");
    }
}

TEST_F(ImageFileTest, FormatsByNameExtensionAndContent) {
    // Upper and lower case count the same, and only the last part of the path is looked at:
    // "dir.png/c" has no extension of its own, while "dir.webp/c.WebP" does.
    const struct {
        const char* path;
        std::optional<ImageFormat> format;
    } paths[] = {
        {"a.png", ImageFormat::PNG},   {"photo.JPG", ImageFormat::JPEG},
        {"b.jpeg", ImageFormat::JPEG}, {"dir.webp/c.WebP", ImageFormat::WebP},
        {"dir.png/c", std::nullopt},   {"noextension", std::nullopt},
        {"x.gif", std::nullopt},       {"-", std::nullopt},
        {"d.jpe", ImageFormat::JPEG},  {"e.JFIF", ImageFormat::JPEG},
    };
    for (const auto& c : paths)
        EXPECT_EQ(ImageFormatOfPath(c.path), c.format) << c.path;
    // A format name is taken without a dot, in either case, with "JPG" as another name for JPEG.
    EXPECT_EQ(ImageFormatNamed("JPG"), ImageFormat::JPEG);
    EXPECT_EQ(ImageFormatNamed("tiff"), std::nullopt);
    // Content decides when reading, whatever the name says.
    for (const ImageFormat format : {ImageFormat::PNG, ImageFormat::JPEG, ImageFormat::WebP}) {
        ImageWriteOptions options;
        // The format set in the options wins over the .png in the name when writing, which is what
        // makes the file misnamed.
        options.format = format;
        ASSERT_TRUE(
            WriteImageFile(Path("misnamed.png"), Picture(9, 7, PixelFormat::RGB24), options));
        ImageReader reader(OpenStream(Path("misnamed.png"), StreamMode::Read));
        // The header comes first: the format and the image are asked for only once it has been
        // read.
        ASSERT_TRUE(reader.ReadHeader());
        EXPECT_EQ(reader.format(), format);
        // Left 2, top 3, width 4, height 10 in a picture of 9 by 7. The width fits, as 2 + 4 = 6,
        // but only 7 - 3 = 4 rows remain below the top edge.
        const auto image = reader.ReadImage(PNGRegion{2, 3, 4, 10});
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 4);
        EXPECT_EQ(image->height(), 4) << "the region is clipped to the image";
    }
}

}  // namespace
}  // namespace tocklet
