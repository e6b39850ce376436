// A program of someone else's, built against an installed Tocklet: reads a PNG, blends two of
// its pixels with a mode found by name, and checks the engine against a known result. It also
// hands the font importer bytes that are no font, which must link FreeType and be refused. Its own
// font/font.h sits beside it, to show that Tocklet's headers never shadow a user's folders.
#include <tocklet/codec/png.h>
#include <tocklet/colour/blend.h>
#include <tocklet/colour/blend_modes.h>
#include <tocklet/font/font.h>
#include <tocklet/font/freetype_import.h>
#include <tocklet/font_data/builtin.h>
#include <tocklet/platform/stream.h>

#include <cstdio>

#include "font/font.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto pixels = tocklet::ReadPNG(tocklet::OpenStream(argv[1], tocklet::StreamMode::Read));
    if (!pixels || pixels->width() < 2) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const tocklet::BlendMode* multiply = tocklet::FindBlendMode("multiply");
    if (multiply == nullptr) return 1;
    tocklet::SetBlendFunction(multiply->function, -1);
    // s * d / 255 per channel, opaque over opaque.
    const uint32_t known = tocklet::BlendARGB(0xFF804020u, 0xFF808080u, 255, -1);
    const uint32_t mixed =
        tocklet::BlendARGB(pixels->GetPixel(0, 0), pixels->GetPixel(1, 0), 255, -1);
    bool refused = false;
    try {
        tocklet::FontImportOptions options;
        options.size = 12;
        tocklet::ImportFontData("not a font", "bytes", options);
    } catch (const tocklet::FontImportError&) {
        refused = true;
    }
    if (!refused) return 1;
    std::printf("%s: %dx%d, %08X, %08X, %d\n", CONSUMER_NAME, pixels->width(), pixels->height(),
                static_cast<unsigned>(known), static_cast<unsigned>(mixed), consumer::Answer());
    return known == 0xFF402010u ? 0 : 1;
}
