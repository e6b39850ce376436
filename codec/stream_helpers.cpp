/*
 * Converts integer arrays to and from RGBA pixels, and 16-bit text to and from complemented bytes,
 * on a stream the caller supplies. The array writer and reader share one row-major order and one
 * bitwise complement, so a change to either side must be mirrored in the other. The PNG work is
 * left to WritePNG and ReadPNG, whose reported faults are turned into exceptions here. Both
 * writers finish their own checks before the first byte goes out. The shorter read overloads
 * forward to the ones that take a bound.
 */
#include "tocklet/codec/stream_helpers.h"

#include <stdexcept>

#include "tocklet/codec/png.h"
#include "tocklet/geom/factors.h"
#include "tocklet/platform/list.h"

namespace tocklet {
namespace {

void RequireStream(const std::shared_ptr<Stream>& stream, const char* what) {
    if (!stream) throw CodecError(CodecFault::NoInput, std::string(what) + ": no stream");
}

}  // namespace

int WriteIntArrayPNG(const std::shared_ptr<Stream>& stream, const std::vector<int32_t>& values) {
    RequireStream(stream, "Cannot write integer array");
    if (values.empty()) {
        throw CodecError(CodecFault::Unencodable,
                         "Cannot write an empty integer array: an image needs a pixel");
    }
    const auto count = static_cast<int64_t>(values.size());
    std::vector<Vector> pairs = FactorPairs(count);
    SortList(pairs, Vector::Sort, true);
    const int64_t width = pairs.front().x, height = pairs.front().y;
    // The product is compared too, because the fill loop derives its coordinates from this shape
    // and would leave the buffer if it were too small. A prime count has no pair but itself and 1,
    // so its image is one row, and a large prime can exceed the width limit.
    if (width * height != count || width > PNG_MAX_WIDTH || height > PNG_MAX_HEIGHT) {
        throw CodecError(CodecFault::Unencodable,
                         "Cannot write integer array of " + std::to_string(count) +
                             " elements: its image would be " + std::to_string(width) + " by " +
                             std::to_string(height) + " pixels, beyond what " +
                             "PNG reading accepts");
    }

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // All 32 bits of an element are data, so a format without alpha would lose the top byte.
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int x = static_cast<int>(static_cast<int64_t>(i) % w);
        const int y = static_cast<int>(static_cast<int64_t>(i) / w);
        // 1 becomes 0xFFFFFFFE; -1 becomes 0, a fully transparent pixel whose value must still
        // survive.
        pixels->SetPixel(x, y, ~static_cast<uint32_t>(values[i]));
    }
    CodecError error;
    if (WritePNG(stream, pixels, 9, &error) != 1) {
        throw CodecError(error.fault(), std::string("Cannot write integer array: ") + error.what());
    }
    return 0;
}

std::vector<int32_t> ReadIntArrayPNG(const std::shared_ptr<Stream>& stream) {
    return ReadIntArrayPNG(stream, PNGLimits{});
}

std::vector<int32_t> ReadIntArrayPNG(const std::shared_ptr<Stream>& stream,
                                     const PNGLimits& limits) {
    RequireStream(stream, "Cannot read integer array");
    CodecError error;
    auto pixels = ReadPNG(stream, limits, &error);
    if (!pixels) {
        throw CodecError(
            error.fault(),
            std::string("Cannot read integer array: no valid PNG image (") + error.what() + ")");
    }
    const int w = pixels->width(), h = pixels->height();
    // Widened before multiplying, so that the product is not formed in int.
    std::vector<int32_t> values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::size_t i = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            values[i++] = static_cast<int32_t>(~pixels->GetPixel(x, y));
    }
    return values;
}

int WriteInvertedString(const std::shared_ptr<Stream>& stream, std::u16string_view text) {
    RequireStream(stream, "Cannot write inverted string");
    // The bytes are collected first so that a refused character leaves the stream untouched. 'A'
    // (65) becomes 190; so does U+0141, which therefore reads back as 'A'.
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<uint8_t>(text[i] & 0xFFu);
        if (code == 0xFF) {
            throw CodecError(CodecFault::Unencodable,
                             "Cannot write inverted string: character " + std::to_string(text[i]) +
                                 " at position " + std::to_string(i) +
                                 " has low byte 255, which would be stored as the terminator");
        }
        bytes.push_back(static_cast<uint8_t>(0xFF - code));
    }
    bytes.push_back(0);
    stream->WriteExact(bytes.data(), bytes.size());
    return 0;
}

std::u16string ReadInvertedString(const std::shared_ptr<Stream>& stream) {
    return ReadInvertedString(stream, UINT64_MAX);
}

std::u16string ReadInvertedString(const std::shared_ptr<Stream>& stream, uint64_t max_bytes) {
    RequireStream(stream, "Cannot read inverted string");
    std::u16string text;
    for (uint8_t b = stream->ReadU8(); b != 0; b = stream->ReadU8()) {
        // Tested after a non-zero byte is read: with a bound of 3, three characters and their zero
        // pass, and a fourth character throws.
        if (text.size() == max_bytes) {
            throw CodecError(CodecFault::TooLarge, "Cannot read inverted string: no end within " +
                                                       std::to_string(max_bytes) + " bytes");
        }
        text.push_back(static_cast<char16_t>(0xFF - b));
    }
    return text;
}

}  // namespace tocklet
