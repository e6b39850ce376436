// Character sets: which characters an import takes from a font, written the way users name them.
//
// A set is a comma-separated list of items, each a code point, a range of them, or a name:
//   65   0x41   U+0041            one character (decimal, or hexadecimal after 0x or U+)
//   32-126   0x400-0x4FF   U+0370-U+03FF     an inclusive range, either end written either way
//   ascii (U+0020-U+007E), latin1 (ascii and U+00A0-U+00FF), latin-ext (latin1 and
//   U+0100-U+024F), greek (U+0370-U+03FF), cyrillic (U+0400-U+04FF)
// Blanks around items are ignored; names are matched without regard to case.
#pragma once

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tocklet {

// A set that cannot be read; what() names the item and why ("'0x41-0x20': the range ends before
// it starts").
class CharSetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds the characters of `set` to `chars`. Throws CharSetError for an empty item, an unknown
// name, a number that is not one, a code point over U+10FFFF or a range that ends before it
// starts; `chars` is unchanged then.
void AddCharSet(std::string_view set, std::set<char32_t>& chars);

// Adds every character of the UTF-8 `text` to `chars`, line ends and other control characters
// (below U+0020, U+007F..U+009F) excepted, and a byte order mark at the start. Throws
// CharSetError, naming the byte offset, for text that is not UTF-8; `chars` is unchanged then.
void AddTextChars(std::string_view text, std::set<char32_t>& chars);

// The code points of a text: each surrogate pair joined into one, an unpaired surrogate kept as
// it is.
std::u32string CodePoints(std::u16string_view text);

// Code points as runs: "U+0041-U+005A, U+00E9"; "" for none.
std::string CodePointRuns(const std::set<char32_t>& chars);

}  // namespace tocklet
