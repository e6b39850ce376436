// Reads an integer array from arbitrary bytes. Any input must end in an array or an exception
// derived from std::runtime_error; an array that was read must come back unchanged through
// WriteIntArrayPNG and ReadIntArrayPNG (unless its length has no image shape that ReadPNG
// accepts, which the writer refuses). Reads are held to 4 million pixels, within the fuzzer's
// memory budget, where the codec's own bounds would allow 1 GiB.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tocklet/codec/stream_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::vector<int32_t> values;
    try {
        values = ReadIntArrayPNG(in, PNGLimits{4096, 4096, uint64_t{1} << 22});
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (values.empty()) __builtin_trap();
    // Choosing the shape tries every divisor; keep the executions quick.
    if (values.size() > (1u << 16)) return 0;

    auto out = std::make_shared<MemoryStream>();
    try {
        WriteIntArrayPNG(out, values);
    } catch (const StreamWriteError&) {
        __builtin_trap();
    } catch (const std::runtime_error&) {
        return 0;  // a length with no acceptable shape
    }
    out->Seek(0);
    if (ReadIntArrayPNG(out) != values) __builtin_trap();
    return 0;
}
