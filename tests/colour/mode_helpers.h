// Shared by the blend-mode tests: run one mode on a pair of colours, find a mode by name.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"

namespace tocklet {

using Rgb = std::array<int, 3>;

// The mode's result for source s over destination d; -1 marks a channel it left unwritten.
inline Rgb Apply(BlendFunction f, Rgb s, Rgb d) {
    Rgb out{-1, -1, -1};
    f(s[0], s[1], s[2], d[0], d[1], d[2], out[0], out[1], out[2]);
    return out;
}

// The table's function of that name; a missing name fails the test and gives BlendNormal.
inline BlendFunction Mode(std::string_view name) {
    const BlendMode* mode = FindBlendMode(name);
    EXPECT_NE(mode, nullptr) << name;
    return mode ? mode->function : BlendNormal;
}

}  // namespace tocklet
