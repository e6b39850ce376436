// Reads a Vector from arbitrary bytes. A short input must fail with the stream read error; a
// value that was read must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tocklet/geom/vector.h"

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
        // Only an input shorter than the count byte asks for may fail.
        const size_t needed = size == 0 ? 1 : 1 + 4 * size_t{data[0] < 3 ? data[0] : 3u};
        if (size >= needed) __builtin_trap();
    }
    return 0;
}
