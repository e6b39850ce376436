/*
 * Checks how character sets are built from written lists and from UTF-8 text. AddCharSet and
 * AddTextChars add to a std::set the caller owns, so several calls accumulate in it, and
 * CodePointRuns turns the result into a string that the tests compare. Bad input has to throw
 * CharSetError with a telling message and leave the caller's set as it was.
 */
#include "tocklet/font/char_set.h"

#include <gtest/gtest.h>

namespace tocklet {
namespace {

std::string Runs(std::initializer_list<std::string_view> sets) {
    std::set<char32_t> chars;
    for (const auto set : sets)
        AddCharSet(set, chars);
    return CodePointRuns(chars);
}

// Bare numbers are decimal, so 32-126 is U+0020-U+007E. Overlaps count once and neighbours join:
// 0x41, U+0042 and u+43 make a single run. The hyphen in latin-ext does not make it a range.
TEST(CharSet, ItemsNamesAndRanges) {
    const struct {
        std::initializer_list<std::string_view> sets;
        const char* runs;
    } cases[] = {
        {{"65"}, "U+0041"},
        {{"0x41, U+0042 ,u+43"}, "U+0041-U+0043"},
        {{"32-126"}, "U+0020-U+007E"},
        {{"0x400-0x4FF"}, "U+0400-U+04FF"},
        {{"U+0370 - 0x3ff"}, "U+0370-U+03FF"},
        {{"ascii"}, "U+0020-U+007E"},
        {{"Latin1"}, "U+0020-U+007E, U+00A0-U+00FF"},
        {{"latin-ext"}, "U+0020-U+007E, U+00A0-U+024F"},
        {{"greek,cyrillic"}, "U+0370-U+04FF"},
        {{"0x10FFFF"}, "U+10FFFF"},
        {{"0x1F600", "65-66", "66"}, "U+0041-U+0042, U+1F600"},
        {{"9-9"}, "U+0009"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto set : c.sets)
            label += std::string(set) + " ";
        EXPECT_EQ(Runs(c.sets), c.runs) << label;
    }
}

// Messages are matched as substrings. The 23-digit number exceeds 64 bits and must still be
// reported as too large, not wrap round to a valid code point.
TEST(CharSet, RefusalsNameTheItem) {
    const struct {
        const char* set;
        const char* message;
    } cases[] = {
        {"", "'' has an empty item"},
        {"65,,66", "'65,,66' has an empty item"},
        {"65,", "has an empty item"},
        {"klingon", "'klingon': not a code point"},
        {"0x", "'0x': not a code point"},
        {"12a", "'12a': not a code point"},
        {"-5", "'-5': not a code point"},
        {"0x110000", "'0x110000': beyond U+10FFFF"},
        {"99999999999999999999999", "beyond U+10FFFF"},
        {"0x41-0x20", "'0x41-0x20': the range ends before it starts"},
        {"1-2-3", "'1-2-3': not a code point"},
    };
    for (const auto& c : cases) {
        // The character already present shows up a failed call that clears the set, or one that
        // adds the 65 of "65,,66" before reaching the empty item.
        std::set<char32_t> chars{U'x'};
        try {
            AddCharSet(c.set, chars);
            ADD_FAILURE() << c.set << ": accepted";
        } catch (const CharSetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.set << ": " << e.what();
        }
        EXPECT_EQ(chars, std::set<char32_t>{U'x'}) << c.set;
    }
}

// The byte order mark, CR, LF, tab and the control U+0085 (C2 85) are left out, while the space
// stays. E4 B8 AD decodes to U+4E2D.
TEST(CharSet, TextCharactersOfEveryPlane) {
    std::set<char32_t> chars;
    AddTextChars("\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87 a\r\n\tb\xF0\x9F\x98\x80\xC2\x85", chars);
    EXPECT_EQ(CodePointRuns(chars), "U+0020, U+0061-U+0062, U+4E2D, U+6587, U+1F600");
}

// The offset is that of the sequence's first byte, counted from 0: the surrogate after "a" is at
// 1. Valid characters ahead of the error must not reach the set either.
TEST(CharSet, TextThatIsNotUtf8IsRefusedWithItsOffset) {
    const struct {
        std::string_view text;
        const char* message;
    } cases[] = {
        {"ab\xFF", "at byte 2"},
        {"\xC3", "at byte 0"},
        {"a\xED\xA0\x80", "at byte 1"},  // a surrogate written in UTF-8
        {"xy\xC0\xAF", "at byte 2"},     // an overlong form
    };
    for (const auto& c : cases) {
        std::set<char32_t> chars;
        try {
            AddTextChars(c.text, chars);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const CharSetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_TRUE(chars.empty());
    }
}

}  // namespace
}  // namespace tocklet
