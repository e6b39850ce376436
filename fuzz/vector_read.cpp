// Reads a Vector from arbitrary bytes. A short input must fail with the stream read error; a
// value that was read must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tocklet::MemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        const tocklet::Vector v = tocklet::Vector::read(in);
        tocklet::MemoryStream out;
        v.write(out);
        out.Seek(0);
        if (!(tocklet::Vector::read(out) == v)) __builtin_trap();
        (void)v.Magnitude();
        (void)v.ToString();
    } catch (const tocklet::StreamReadError&) {
    }
    return 0;
}
