// Reads a timestamp from arbitrary bytes. A short input must fail with the stream read error;
// a value that was read must write back as the same 24 bytes and render as text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tocklet/time/timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tocklet::MemoryStream in(std::vector<uint8_t>(data, data + size));
    try {
        const tocklet::timestamp t = tocklet::timestamp::read(in);
        tocklet::MemoryStream out;
        t.write(out);
        if (out.data().size() != 24 || std::memcmp(out.data().data(), data, 24) != 0) {
            __builtin_trap();
        }
        (void)t.tostring();
        (void)t.todottedstring();
    } catch (const tocklet::StreamReadError&) {
        if (size >= 24) __builtin_trap();
    }
    return 0;
}
