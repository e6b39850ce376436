// Two small encodings for fields that streams have no typed operation for: integer arrays stored
// as one PNG image, and texts stored as inverted strings. Neither has a length prefix: an array
// is as long as its image has pixels, a text ends at its zero byte.
//
// Integer array: an 8-bit RGBA PNG written at level 9 whose pixels, row-major from the top left,
// hold the bitwise complements of the elements as ARGB values (so 0 is opaque white). Its shape
// is the first of the count's factor pairs sorted with Vector::Sort: the most nearly square pair
// with the larger factor as the width (256 elements give 16 by 16, 6 give 3 by 2, 7 give 7 by 1).
//
// Inverted string: one byte per character, 255 minus the low 8 bits of its code, then a zero
// byte.
//
// Failures of the encodings are thrown as CodecError (codec/png.h, a std::runtime_error) with
// the fault and a message naming the operation and the reason; errors of the stream itself
// (StreamReadError, StreamWriteError) propagate unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/platform/stream.h"

namespace tocklet {

// Writes `values` into `stream` as an integer-array image; returns 0. Throws CodecError, with
// nothing written, when `values` is empty (no image has 0 pixels) or its shape would exceed
// PNG_MAX_WIDTH or PNG_MAX_HEIGHT (ReadPNG would refuse it): Unencodable; when the stream is
// none: NoInput; and if libpng refuses the image: Invalid. Stream errors propagate.
int WriteIntArrayPNG(const std::shared_ptr<Stream>& stream, const std::vector<int32_t>& values);

// Reads one PNG from `stream` and returns width times height elements, each the complement of
// a pixel's ARGB value, row-major, whatever the image's pixel format. Throws CodecError when the
// stream is none or holds no valid PNG, with ReadPNG's fault and reason (the stream is closed
// when the signature is wrong, as ReadPNG does); StreamReadError when the stream ends inside
// the image.
std::vector<int32_t> ReadIntArrayPNG(const std::shared_ptr<Stream>& stream);
// The same within `limits` (codec/png.h): an image over them is refused from its header with a
// CodecError (TooLarge) before its pixels are allocated.
std::vector<int32_t> ReadIntArrayPNG(const std::shared_ptr<Stream>& stream,
                                     const PNGLimits& limits);

// Writes `text` as an inverted string; returns 0. Characters keep only their low 8 bits. Throws
// CodecError, with nothing written, for a character whose low 8 bits are 255 (Unencodable: it
// would be stored as the terminator and cut the text short) or when the stream is none
// (NoInput).
int WriteInvertedString(const std::shared_ptr<Stream>& stream, std::u16string_view text);

// Reads bytes up to and including the first zero byte and returns the text they encode (each
// byte b gives the character 255 - b). Throws StreamReadError when the stream ends first, and
// CodecError (NoInput) when the stream is none.
std::u16string ReadInvertedString(const std::shared_ptr<Stream>& stream);
// The same, reading no more than `max_bytes` bytes before the terminator: a longer text is
// refused with CodecError (TooLarge) once one byte more than that has been read, "Cannot read
// inverted string: no end within 65536 bytes", so that an endless stream costs no more than the
// bound.
std::u16string ReadInvertedString(const std::shared_ptr<Stream>& stream, uint64_t max_bytes);

}  // namespace tocklet
