#include "tocklet/colour/blend.h"

#include "tocklet/colour/blend_pixel.h"

namespace tocklet {

using namespace blend_detail;

namespace {

// The process-wide settings, set up before any code runs.
constinit BlendState g_state;

inline bool BlendWith(const BlendState& state, const Channels& source, Channels& dest, int strength,
                      int flags) {
    if (flags == -1) flags = state.flags();
    if (state.normal()) {
        // The engine's start-up state, and what text drawing uses: worth a straight path.
        if (flags == BLEND_ALL) return Blend(source, dest, strength, BLEND_ALL, NormalMode);
        return Blend(source, dest, strength, flags, NormalMode);
    }
    return Blend(source, dest, strength, flags, state.function());
}

// Blends into the RGBA 32 pixel at p: red, green, blue, alpha in memory order.
template <typename Mode>
inline void BlendBytes(uint8_t* p, uint32_t colour, int strength, int flags, Mode mode) {
    Channels dest{p[3], p[0], p[1], p[2]};
    if (!Blend(Unpack(colour), dest, strength, flags, mode)) return;
    p[0] = static_cast<uint8_t>(dest.r);
    p[1] = static_cast<uint8_t>(dest.g);
    p[2] = static_cast<uint8_t>(dest.b);
    p[3] = static_cast<uint8_t>(dest.a);
}

// Where a blend takes its settings from: the process-wide state, at a fixed address so that the
// default path spends no register on it, or a caller's own.
struct ProcessState {
    const BlendState& operator()() const { return g_state; }
};
struct CallerState {
    const BlendState* state;
    const BlendState& operator()() const { return *state; }
};

// Kept out of line, so that the common path above it stays small.
template <typename Settings>
[[gnu::noinline]] void BlendBytesWith(Settings settings, uint8_t* p, uint32_t colour,
                                      int strength) {
    Channels dest{p[3], p[0], p[1], p[2]};
    if (!BlendWith(settings(), Unpack(colour), dest, strength, -1)) return;
    p[0] = static_cast<uint8_t>(dest.r);
    p[1] = static_cast<uint8_t>(dest.g);
    p[2] = static_cast<uint8_t>(dest.b);
    p[3] = static_cast<uint8_t>(dest.a);
}

inline uint32_t BlendARGBWith(const BlendState& state, uint32_t source, uint32_t destination,
                              int strength, int flags) {
    Channels dest = Unpack(destination);
    if (!BlendWith(state, Unpack(source), dest, strength, flags)) return destination;
    return Pack(dest);
}

// Any other format, through the buffer's own conversion to and from ARGB.
template <typename Settings>
[[gnu::noinline]] void BlendOtherFormat(Settings settings, PixelBuffer& target, int x, int y,
                                        uint32_t colour, int strength) {
    target.SetPixel(x, y, BlendARGBWith(settings(), colour, target.GetPixel(x, y), strength, -1));
}

template <typename Settings>
inline void BlendPixelWith(Settings settings, PixelBuffer& target, int x, int y, uint32_t colour,
                           int strength) {
    if (target.format() == PixelFormat::RGBA32) {
        // The program's own format, read and written here byte by byte: the same bytes as
        // GetPixel and SetPixel, without their switch over the formats and the packing.
        uint8_t* p = target.PixelAddress(x, y);
        if (settings().normal() && settings().flags() == BLEND_ALL) {
            BlendBytes(p, colour, strength, BLEND_ALL, NormalMode);
        } else {
            BlendBytesWith(settings, p, colour, strength);
        }
        return;
    }
    BlendOtherFormat(settings, target, x, y, colour, strength);
}

// The layer composite of one channel pair (see BlendLayerARGB): s, d the colours, m the mode's
// result, a and b the two alphas, weight = 255 a + b (255 - a) (more than 0). In 64 bits so that
// a mode that breaks its 0..255 contract cannot overflow it.
inline int LayerChannel(int s, int d, int m, int a, int b, int64_t weight) {
    const int64_t n =
        int64_t{a} * ((255 - b) * int64_t{s} + int64_t{b} * m) + int64_t{b} * (255 - a) * d;
    return static_cast<int>((2 * n + weight) / (2 * weight));
}

}  // namespace

const BlendState& blend_detail::ProcessBlendState() {
    return g_state;
}

int SetBlendFunction(BlendFunction function, int flags) {
    g_state.Set(function, flags);
    return 0;
}

BlendFunction CurrentBlendFunction() {
    return g_state.function();
}
int DefaultBlendFlags() {
    return g_state.flags();
}

uint32_t BlendARGB(uint32_t source, uint32_t destination, int strength, int flags) {
    return BlendARGBWith(g_state, source, destination, strength, flags);
}
uint32_t BlendARGB(const BlendState& state, uint32_t source, uint32_t destination, int strength,
                   int flags) {
    return BlendARGBWith(state, source, destination, strength, flags);
}

void BlendPixel(PixelBuffer& target, int x, int y, uint32_t colour, int strength) {
    BlendPixelWith(ProcessState{}, target, x, y, colour, strength);
}
void BlendPixel(const BlendState& state, PixelBuffer& target, int x, int y, uint32_t colour,
                int strength) {
    BlendPixelWith(CallerState{&state}, target, x, y, colour, strength);
}

uint32_t BlendLayerARGB(const BlendState& state, uint32_t source, uint32_t destination,
                        int strength, int flags) {
    Channels dest = Unpack(destination);
    // Opaque backdrops take the engine's own path, so that its bytes stay exactly as they were.
    if (dest.a == 255) return BlendARGBWith(state, source, destination, strength, flags);
    if (flags == -1) flags = state.flags();
    const Channels src = Unpack(source);
    const int a = EffectiveAlpha(src.a, strength);
    if (a == 0 || flags == 0) return destination;
    const int b = dest.a;
    if (flags & (BLEND_RED | BLEND_GREEN | BLEND_BLUE)) {
        int mr = 0, mg = 0, mb = 0;
        state.function()(src.r, src.g, src.b, dest.r, dest.g, dest.b, mr, mg, mb);
        const int64_t weight = 255 * a + b * (255 - a);
        if (flags & BLEND_RED) dest.r = LayerChannel(src.r, dest.r, mr, a, b, weight);
        if (flags & BLEND_GREEN) dest.g = LayerChannel(src.g, dest.g, mg, a, b, weight);
        if (flags & BLEND_BLUE) dest.b = LayerChannel(src.b, dest.b, mb, a, b, weight);
    }
    if (flags & BLEND_ALPHA) dest.a = 255 - Div255((255 - a) * (255 - b));
    return Pack(dest);
}

void BlendLayerPixel(const BlendState& state, PixelBuffer& target, int x, int y, uint32_t colour,
                     int strength) {
    const uint32_t pixel = target.GetPixel(x, y);
    if (pixel >> 24 == 255) {
        BlendPixel(state, target, x, y, colour, strength);
        return;
    }
    target.SetPixel(x, y, BlendLayerARGB(state, colour, pixel, strength, -1));
}

}  // namespace tocklet
