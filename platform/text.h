// Text helpers. The program's text is std::u16string: one 16-bit code unit per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tocklet {

// Decimal text of a number: an optional "-" and the digits, no leading zeros, no padding.
std::u16string IntToText(int64_t value);

// Parses an optional sign and decimal digits at the start of the text (leading blanks skipped);
// anything after them is ignored. Text that does not start with a number gives 0; a value
// beyond 32 bits keeps its low 32 bits.
int32_t TextToInt(std::u16string_view text);

// UTF-8 to 16-bit characters. Code points above U+FFFF become surrogate pairs; malformed bytes
// become U+FFFD.
std::u16string Utf8ToText(std::string_view utf8);

// 16-bit characters to UTF-8. Unpaired surrogates become U+FFFD.
std::string TextToUtf8(std::u16string_view text);

// Latin-1 bytes to text, one character per byte (for strftime output and ASCII literals).
std::u16string BytesToText(std::string_view bytes);

// Whether `a` and `b` are the same bytes with ASCII letters compared without regard to case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The fewest edits that turn `a` into `b`, each edit inserting, deleting or replacing one byte or
// swapping two neighbouring ones (optimal string alignment), with ASCII letters compared without
// regard to case: "mutliply" is 1 from "Multiply". Empty text is as far from the other text as it
// is long.
std::size_t EditDistanceIgnoringCase(std::string_view a, std::string_view b);

// Removes the extension: the text from the last "." that follows the last "/" (with the dot).
// A path without such a dot is returned whole.
std::u16string StripExtension(std::u16string_view path);
// The same for a path as the system's bytes, which need not be UTF-8: every byte passes through.
std::string StripExtension(std::string_view path);

}  // namespace tocklet
