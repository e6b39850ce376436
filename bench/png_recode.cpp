// Writes a PNG file again with one of the codec's encoders, for the whole-program measurements
// (bench/measure_blend_encoder.sh) that compare file sizes against libpng's own output:
//
//   png_recode IN.png OUT.png LEVEL libpng     WritePNG: libpng, adaptive filters, one thread
//   png_recode IN.png OUT.png LEVEL bands [T]  WritePNGParallel on T threads (0 = every core)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/codec/png_encoder.h"

int main(int argc, char** argv) {
    using namespace tocklet;
    const std::string how = argc > 4 ? argv[4] : "";
    if (argc < 5 || (how != "libpng" && how != "bands")) {
        std::fprintf(stderr, "usage: png_recode IN.png OUT.png LEVEL libpng|bands [THREADS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    CodecError error;
    const auto image = ReadPNG(std::make_shared<MemoryStream>(std::move(bytes)), &error);
    if (!image) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        return 1;
    }
    const int level = std::atoi(argv[3]);
    const bool saved =
        how == "libpng"
            ? SavePNGFile(argv[2], image, level, &error)
            : SavePNGFileParallel(argv[2], image,
                                  {.level = level, .threads = argc > 5 ? std::atoi(argv[5]) : 0},
                                  &error);
    if (!saved) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.what());
        return 1;
    }
    return 0;
}
