/*
 * Checks conversions between numbers, UTF-8 and 16-bit text, and the removal of extensions;
 * malformed input gives 0 or a replacement character.
 */
#include "tocklet/platform/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace tocklet {
namespace {

TEST(TextTest, IntToTextIsPlainDecimal) {
    EXPECT_EQ(IntToText(0), u"0");
    EXPECT_EQ(IntToText(-5), u"-5");
    EXPECT_EQ(IntToText(2013), u"2013");
    // The minimum has no positive counterpart in int64_t, so negating it before printing would
    // overflow.
    EXPECT_EQ(IntToText(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
}

TEST(TextTest, TextToIntParsesALeadingNumberAndGivesZeroOtherwise) {
    EXPECT_EQ(TextToInt(u"07"), 7);
    EXPECT_EQ(TextToInt(u"-12x"), -12);
    // Text without a number cannot be told from a real 0.
    EXPECT_EQ(TextToInt(u"abc"), 0);
    EXPECT_EQ(TextToInt(u""), 0);
}

TEST(TextTest, Utf8RoundTripsThroughSixteenBitText) {
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, e-acute, euro, emoji
    const std::u16string text = Utf8ToText(utf8);
    // The emoji, U+1F600, needs a surrogate pair: less 0x10000 it is 0xF600, whose upper bits give
    // D83D and lower ten DE00.
    EXPECT_EQ(text, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(TextToUtf8(text), utf8);
    // The literal is split because \xFFb would be read as one escape.
    EXPECT_EQ(Utf8ToText("\xFF"
                         "b\xC3"),
              (std::u16string{0xFFFD, u'b', 0xFFFD}));
}

TEST(TextTest, StripExtensionOnlyLooksAfterTheLastSlash) {
    EXPECT_EQ(StripExtension(u"fonts/clock.ift"), u"fonts/clock");
    EXPECT_EQ(StripExtension(u"fonts/clock"), u"fonts/clock");
    // This dot belongs to the directory.
    EXPECT_EQ(StripExtension(u"my.fonts/clock"), u"my.fonts/clock");
    EXPECT_EQ(StripExtension(u"a.b.c"), u"a.b");
    // A path as bytes keeps bytes that are not UTF-8.
    EXPECT_EQ(StripExtension(std::string_view("fonts/caf\xe9.ift")), "fonts/caf\xe9");
    EXPECT_EQ(StripExtension(std::string_view("my.f\xffnts/clock")), "my.f\xffnts/clock");
}

}  // namespace
}  // namespace tocklet
