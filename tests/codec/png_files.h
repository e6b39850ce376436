// Small PNG files assembled byte by byte, so tests can state exactly what a file holds (colour
// types the codec never writes, a header that claims a huge image, a broken checksum).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tocklet::testing {

inline void AppendU32BE(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data and the CRC over type and data.
inline std::vector<uint8_t> PngChunk(std::string_view type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    AppendU32BE(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), 4 + data.size());
    AppendU32BE(out, static_cast<uint32_t>(crc));
    return out;
}

inline constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A non-interlaced PNG of `rows` (packed samples, no filter bytes; each row is
// `row_bytes` long), with `extra` chunks (type, data) between IHDR and IDAT.
inline std::vector<uint8_t> MakePng(
    uint32_t width, uint32_t height, int bit_depth, int colour_type,
    const std::vector<uint8_t>& rows, std::size_t row_bytes,
    const std::vector<std::pair<std::string_view, std::vector<uint8_t>>>& extra = {}) {
    std::vector<uint8_t> ihdr;
    AppendU32BE(ihdr, width);
    AppendU32BE(ihdr, height);
    ihdr.insert(ihdr.end(),
                {static_cast<uint8_t>(bit_depth), static_cast<uint8_t>(colour_type), 0, 0, 0});
    std::vector<uint8_t> raw;
    for (std::size_t at = 0; row_bytes > 0 && at + row_bytes <= rows.size(); at += row_bytes) {
        raw.push_back(0);  // filter type None
        raw.insert(raw.end(), rows.begin() + static_cast<std::ptrdiff_t>(at),
                   rows.begin() + static_cast<std::ptrdiff_t>(at + row_bytes));
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packed_size);

    std::vector<uint8_t> out(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE));
    auto add = [&out](const std::vector<uint8_t>& chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    };
    add(PngChunk("IHDR", ihdr));
    for (const auto& [type, data] : extra)
        add(PngChunk(type, data));
    add(PngChunk("IDAT", packed));
    add(PngChunk("IEND", {}));
    return out;
}

}  // namespace tocklet::testing
