#include "colour/blend.h"

namespace tocklet {

namespace {
BlendFunction g_function = BlendNormal;
int g_flags = BLEND_ALL;
}  // namespace

int SetBlendFunction(BlendFunction function, int flags) {
    g_function = function ? function : BlendNormal;
    g_flags = flags == -1 ? BLEND_ALL : flags;
    return 0;
}

BlendFunction CurrentBlendFunction() {
    return g_function;
}
int DefaultBlendFlags() {
    return g_flags;
}

uint32_t BlendARGB(uint32_t source, uint32_t destination, int strength, int flags) {
    if (flags == -1) flags = g_flags;
    if (strength <= 0) return destination;
    int a = static_cast<int>(source >> 24);
    if (strength != 255) {
        // Wide enough for any strength; only strengths above 255 can exceed 255.
        const int64_t scaled = int64_t{strength} * a / 255;
        a = scaled > 255 ? 255 : static_cast<int>(scaled);
    }
    if (a == 0 || flags == 0) return destination;

    const int dest_alpha = static_cast<int>(destination >> 24);
    const int alpha =
        (flags & BLEND_ALPHA) ? 255 - (255 - a) * (255 - dest_alpha) / 255 : dest_alpha;
    int r2 = static_cast<int>((destination >> 16) & 255u);
    int g2 = static_cast<int>((destination >> 8) & 255u);
    int b2 = static_cast<int>(destination & 255u);
    int red = r2, green = g2, blue = b2;
    if (flags & (BLEND_RED | BLEND_GREEN | BLEND_BLUE)) {
        int br = 0, bg = 0, bb = 0;
        g_function(static_cast<int>((source >> 16) & 255u), static_cast<int>((source >> 8) & 255u),
                   static_cast<int>(source & 255u), r2, g2, b2, br, bg, bb);
        const int inverse = 255 - a;
        // 64-bit products, so that a blend function breaking its 0..255 contract garbles only
        // its own pixel.
        auto mix = [a, inverse](int result, int dest) {
            return static_cast<int>((int64_t{result} * a + dest * inverse) / 255);
        };
        if (flags & BLEND_RED) red = mix(br, r2);
        if (flags & BLEND_GREEN) green = mix(bg, g2);
        if (flags & BLEND_BLUE) blue = mix(bb, b2);
    }
    // A plain or of the shifted channels, as the packed form has always been built.
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue);
}

void BlendPixel(PixelBuffer& target, int x, int y, uint32_t colour, int strength) {
    target.SetPixel(x, y, BlendARGB(colour, target.GetPixel(x, y), strength, -1));
}

void BlendNormal(int r1, int g1, int b1, int, int, int, int& r, int& g, int& b) {
    r = r1;
    g = g1;
    b = b1;
}

}  // namespace tocklet
