// Reads a rect from arbitrary bytes. A short input must fail with the stream read error; a value
// that was read must survive a write and a second read unchanged, and its tests must agree:
// a rect always contains its own corner when its size is not negative.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tocklet/geom/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tocklet::MemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        const tocklet::rect r = tocklet::rect::read(in);
        tocklet::MemoryStream out;
        r.write(out);
        out.Seek(0);
        if (!(tocklet::rect::read(out) == r)) __builtin_trap();
        const int64_t right = int64_t{r.pos.x} + r.size.x;
        const int64_t bottom = int64_t{r.pos.y} + r.size.y;
        const bool fits =
            r.size.x >= 0 && r.size.y >= 0 && right <= INT32_MAX && bottom <= INT32_MAX;
        if (fits && (r.ContainsPoint(r.pos) != 1 || r.Overlaps(r) != 1)) __builtin_trap();
    } catch (const tocklet::StreamReadError&) {
        // Only an input shorter than the two count bytes ask for may fail.
        auto stored = [&](size_t at) -> size_t {
            return at >= size ? 1 : 1 + 4 * size_t{data[at] < 3 ? data[at] : 3u};
        };
        const size_t first = stored(0);
        if (size >= first && size >= first + stored(first)) __builtin_trap();
    }
    return 0;
}
