/*
 * Checks that VisitFormat turns a runtime PixelFormat into a compile-time tag with the right
 * layout, and that a value outside the six formats is refused with std::invalid_argument. The
 * runtime tests hold the tag's constants against a hand-written table and against the plain
 * helpers BytesPerPixel and HasAlpha. The static_asserts at the end test which visitors and
 * formats are accepted, so a mistake there stops the build instead of failing a test.
 */
#include "tocklet/platform/pixel_format.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {
namespace {

// What a visitor learns from each format's tag, as plain values.
struct Properties {
    PixelFormat format;
    int bytes;
    bool alpha;
    bool colour;
    uint32_t decoded;  // the pixel whose bytes are 11 22 33 44, as ARGB

    // Compares the format as well, so a visit that reached another format's tag is caught.
    bool operator==(const Properties&) const = default;
};

TEST(PixelFormatTest, EachFormatsTagGivesItsLayout) {
    const Properties expected[] = {
        {PixelFormat::Grey8, 1, false, false, 0xFF111111},
        {PixelFormat::Alpha8, 1, true, false, 0x11FFFFFF},
        {PixelFormat::BGR24, 3, false, true, 0xFF332211},
        {PixelFormat::RGB24, 3, false, true, 0xFF112233},
        {PixelFormat::BGRA32, 4, true, true, 0x44332211},
        {PixelFormat::RGBA32, 4, true, true, 0x44112233},
    };
    // A format added to the list without a row here fails the test instead of going unchecked.
    ASSERT_EQ(std::size(expected), ALL_PIXEL_FORMATS.size());
    // Static, so the lambda needs no capture for it. BGR24 reads 11 as blue, 22 as green and 33 as
    // red, ignores 44 and fills alpha with FF: 0xFF332211.
    static constexpr uint8_t BYTES[] = {0x11, 0x22, 0x33, 0x44};
    for (const Properties& e : expected) {
        SCOPED_TRACE(static_cast<int>(e.format));
        int calls = 0;
        const Properties got = VisitFormat(e.format, [&calls](auto tag) {
            ++calls;
            return Properties{tag.FORMAT, tag.BYTES_PER_PIXEL, tag.HAS_ALPHA, tag.HAS_COLOUR,
                              PixelBuffer::Decode<tag.FORMAT>(BYTES)};
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, e) << "bytes " << got.bytes << ", alpha " << got.alpha << ", colour "
                          << got.colour << ", decoded " << std::hex << got.decoded;
        EXPECT_EQ(BytesPerPixel(e.format), e.bytes);
        EXPECT_EQ(HasAlpha(e.format), e.alpha);
    }
}

TEST(PixelFormatTest, AValueThatIsNoFormatIsRefused) {
    for (const unsigned value : {6u, 7u, 255u}) {
        SCOPED_TRACE(value);
        const auto format = static_cast<PixelFormat>(value);
        bool called = false;
        try {
            VisitFormat(format, [&called](auto) { called = true; });
            // Unlike FAIL, this does not return, so the checks after the catch still run.
            ADD_FAILURE() << "visited";
        } catch (const std::invalid_argument& e) {
            // The message must quote the refused number.
            EXPECT_NE(std::string(e.what()).find(std::to_string(value)), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(called);
        EXPECT_THROW(BytesPerPixel(format), std::invalid_argument);
        EXPECT_THROW(HasAlpha(format), std::invalid_argument);
        EXPECT_THROW(PixelBuffer::Create(1, 1, format), std::invalid_argument);
    }
}

// A visitor must take every format and answer in one type; both are checked when compiling.
struct WithoutBGR24 {
    // The constraint leaves a BGR24 tag with no operator to call.
    template <PixelFormat F>
    requires(F != PixelFormat::BGR24) int operator()(FormatTag<F>) const { return 0; }
};
// The non-template overload wins for Grey8, so that format answers long and the others int.
struct GreyAnswersInAnotherType {
    long operator()(FormatTag<PixelFormat::Grey8>) const { return 0; }
    template <PixelFormat F>
    int operator()(FormatTag<F>) const {
        return 0;
    }
};
constexpr auto EVERY_FORMAT = [](auto tag) { return tag.BYTES_PER_PIXEL; };
static_assert(!FormatVisitor<WithoutBGR24>);
static_assert(!FormatVisitor<GreyAnswersInAnotherType>);
static_assert(FormatVisitor<decltype(EVERY_FORMAT)>);
// Decode and Encode are made for the six formats only, never for a value that is none of them.
template <PixelFormat F>
constexpr bool CODED = requires(uint8_t* p) {
    PixelBuffer::Decode<F>(p);
    PixelBuffer::Encode<F>(p, 0u);
};
static_assert(CODED<PixelFormat::Grey8> && CODED<PixelFormat::RGBA32>);
// Inside the requires-expression a refused format makes CODED false instead of breaking the build,
// which is what allows this assertion.
static_assert(!CODED<static_cast<PixelFormat>(6)>);
static_assert(!KnownPixelFormat<static_cast<PixelFormat>(255)>);
// The dispatch works at compile time too.
static_assert(VisitFormat(PixelFormat::BGRA32, EVERY_FORMAT) == 4);

}  // namespace
}  // namespace tocklet
