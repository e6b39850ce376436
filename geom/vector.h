// Small integer geometry: Vector (a point, a size or a pair of results) and rect (an
// axis-aligned rectangle with closed edges), with compact stream forms.
#pragma once

#include <cstdint>
#include <string>

#include "tocklet/platform/stream.h"

namespace tocklet {

struct Vector {
    int32_t x = 0, y = 0, z = 0;

    // A Vector with the three components.
    static Vector Create(int32_t x, int32_t y, int32_t z);

    // Square root of x*x + y*y + z*z. The squares and their sum wrap modulo 2^32, as 32-bit
    // integer arithmetic does; the wrapped sum is read as unsigned, so the result is exact for
    // every sum below 2^32 and never NaN (a larger sum gives the root of its low 32 bits).
    float Magnitude() const;

    // "x,y,z" in plain decimal with no blanks, for example "3,-4,0".
    std::u16string ToString() const;

    // For SortList: 1 when a's magnitude is greater than or equal to b's, otherwise -1. Never 0,
    // so of two equal magnitudes the second argument counts as the smaller.
    static int Sort(const Vector& a, const Vector& b);

    // Writes a count byte (0..3: the components up to the last non-zero one), then those
    // components as 32-bit little-endian integers: 1, 5, 9 or 13 bytes. Throws StreamWriteError
    // when the stream refuses a byte.
    void write(Stream& s) const;
    // Reads a count byte and that many components (at most 3; a larger count reads all three
    // and leaves any further bytes in the stream). Throws StreamReadError on a short stream.
    static Vector read(Stream& s);

    bool operator==(const Vector&) const = default;
};

struct rect {
    Vector pos;   // top-left corner (x, y)
    Vector size;  // width in x, height in y

    // A rect at (x, y) with the given width and height; z stays 0.
    static rect Create(int32_t x, int32_t y, int32_t w, int32_t h);

    // 1 when the closed ranges pos..pos+size of both rects meet on both axes (touching edges
    // and corners count), otherwise 0. Edge sums wrap modulo 2^32 as 32-bit sums.
    int Overlaps(const rect& other) const;
    // 1 when the point's x and y lie in the closed range pos..pos+size on each axis, otherwise
    // 0; z is ignored. Edge sums wrap modulo 2^32 as 32-bit sums.
    int ContainsPoint(const Vector& point) const;
    // As ContainsPoint for the point (x, y).
    int Contains(int32_t x, int32_t y) const;

    // pos.write then size.write. Throws StreamWriteError when the stream refuses a byte.
    void write(Stream& s) const;
    // Vector::read twice, pos then size. Throws StreamReadError on a short stream.
    static rect read(Stream& s);

    bool operator==(const rect&) const = default;
};

}  // namespace tocklet
