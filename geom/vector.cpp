/*
 * Does the arithmetic, edge tests and stream forms of the integer geometry types. Sums and squares
 * wrap instead of overflowing a signed integer. A rect streams as two Vectors back to back, so
 * changing the Vector form changes both.
 */
#include "tocklet/geom/vector.h"

#include <cmath>

#include "tocklet/platform/numeric.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

// Squares as unsigned because signed overflow is undefined; -3 becomes 2^32 - 3, whose square is
// still 9 modulo 2^32.
uint32_t WrapSquare(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return u * u;
}

}  // namespace

Vector Vector::Create(int32_t x, int32_t y, int32_t z) {
    return Vector{x, y, z};
}

float Vector::Magnitude() const {
    const uint32_t sum = WrapSquare(x) + WrapSquare(y) + WrapSquare(z);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

std::u16string Vector::ToString() const {
    return IntToText(x) + u"," + IntToText(y) + u"," + IntToText(z);
}

int Vector::Sort(const Vector& a, const Vector& b) {
    return a.Magnitude() >= b.Magnitude() ? 1 : -1;
}

void Vector::write(Stream& s) const {
    // Zeros before the last non-zero component are still written: (0, 5, 0) gives count 2 and 9
    // bytes.
    const uint8_t count = z != 0 ? 3 : y != 0 ? 2 : x != 0 ? 1 : 0;
    s.WriteU8(count);
    if (count > 0) s.WriteI32(x);
    if (count > 1) s.WriteI32(y);
    if (count > 2) s.WriteI32(z);
}

Vector Vector::read(Stream& s) {
    const uint8_t count = s.ReadU8();
    // Components past the count keep their default 0, the value that write left out.
    Vector v;
    if (count > 0) v.x = s.ReadI32();
    if (count > 1) v.y = s.ReadI32();
    if (count > 2) v.z = s.ReadI32();
    return v;
}

rect rect::Create(int32_t x, int32_t y, int32_t w, int32_t h) {
    return rect{Vector::Create(x, y, 0), Vector::Create(w, h, 0)};
}

int rect::Overlaps(const rect& other) const {
    // Each test rules out one side; the strict > lets edges touch: x ranges 0..10 and 10..15
    // overlap.
    if (pos.x > WrapAdd(other.pos.x, other.size.x)) return 0;
    if (other.pos.x > WrapAdd(pos.x, size.x)) return 0;
    if (pos.y > WrapAdd(other.pos.y, other.size.y)) return 0;
    if (other.pos.y > WrapAdd(pos.y, size.y)) return 0;
    return 1;
}

int rect::ContainsPoint(const Vector& point) const {
    return Contains(point.x, point.y);
}

int rect::Contains(int32_t x, int32_t y) const {
    if (x < pos.x || x > WrapAdd(pos.x, size.x)) return 0;
    if (y < pos.y || y > WrapAdd(pos.y, size.y)) return 0;
    return 1;
}

void rect::write(Stream& s) const {
    pos.write(s);
    size.write(s);
}

rect rect::read(Stream& s) {
    rect r;
    r.pos = Vector::read(s);
    r.size = Vector::read(s);
    return r;
}

}  // namespace tocklet
