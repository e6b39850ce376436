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

}  // namespace tocklet
