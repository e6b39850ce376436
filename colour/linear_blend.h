// Blending in linear light: the source and destination channels decoded from sRGB to linear
// light before the mode and the compositing, the result encoded back to sRGB and rounded to
// nearest, which is what image editors call gamma-correct blending. Alpha is not companded.
//
// Normal and the standard (W3C) modes have a definition on continuous values (the W3C
// Compositing and Blending formulas, channels in 0..1), so they alone blend in linear light:
//   layer compositing  c = (as (1 - ab) cs + as ab B(cs, cb) + (1 - as) ab cb) / ao,
//                      ao = as + ab (1 - as)
//   the engine's mix   c = as B(cs, cb) + (1 - as) cb
// with as the effective source alpha (as BlendARGB takes it, strength and all) / 255, ab the
// destination alpha / 255, cs, cb the linear channels, and the alpha of the result exactly as
// BlendLayerARGB and BlendARGB give it. The flags choose channels as in BlendARGB.
#pragma once

#include <cstdint>

#include "tocklet/colour/blend.h"

namespace tocklet {

// Whether `function` blends in linear light: BlendNormal and the standard modes (W3CNormal ...
// W3CLuminosity).
bool BlendsInLinearLight(BlendFunction function);

// Composites `source` over `destination` in linear light, as layers (BlendLayerARGB's
// compositing) or, with `engine`, by the engine's mix (BlendARGB's), with the state's mode,
// which must blend in linear light (else the result is the destination). A zero effective alpha
// or zero flags return the destination; flags -1 take the state's default flags.
uint32_t BlendLinearARGB(const BlendState& state, uint32_t source, uint32_t destination,
                         int strength, int flags, bool engine);

// The sRGB channel 0..255 as linear light in 0..1, and linear light back to the nearest sRGB
// channel (values outside 0..1 clamped).
double SrgbToLinear(int channel);
int LinearToSrgb(double linear);

}  // namespace tocklet
