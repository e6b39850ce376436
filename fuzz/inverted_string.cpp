// Reads an inverted string from arbitrary bytes. Any input must end in a text or the stream
// read error; a text that was read must be written back as exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tocklet/codec/stream_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tocklet;
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    std::u16string text;
    try {
        text = ReadInvertedString(in);
    } catch (const StreamReadError&) {
        if (std::memchr(data, 0, size) != nullptr) __builtin_trap();
        return 0;
    }
    const std::size_t used = in->position();
    if (used != text.size() + 1 || data[used - 1] != 0) __builtin_trap();

    auto out = std::make_shared<MemoryStream>();
    WriteInvertedString(out, text);
    if (out->data() != std::vector<uint8_t>(data, data + used)) __builtin_trap();
    return 0;
}
