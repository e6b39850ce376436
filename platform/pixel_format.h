// The six pixel formats of pixel buffers, what each one's bytes hold, and VisitFormat, the one
// dispatch from a format known at run time to code written once for all six:
//
//     int bytes = VisitFormat(format, [](auto tag) { return tag.BYTES_PER_PIXEL; });
//
// The visitor is called with a FormatTag, whose constants (byte positions of the channels, the
// pixel's size) are known at compile time, so the code it runs is made for that one format. A
// visitor must accept every format's tag and give the same type for each, or the call does not
// compile; a value outside the six is refused with std::invalid_argument.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace tocklet {

// Formats are named by their byte order in memory.
enum class PixelFormat : uint8_t { Grey8, Alpha8, BGR24, RGB24, BGRA32, RGBA32 };

// Every format, in the order of their values (0 to 5).
inline constexpr std::array<PixelFormat, 6> ALL_PIXEL_FORMATS = {
    PixelFormat::Grey8, PixelFormat::Alpha8, PixelFormat::BGR24,
    PixelFormat::RGB24, PixelFormat::BGRA32, PixelFormat::RGBA32};
// A format's value is its place in the list.
static_assert([] {
    for (std::size_t i = 0; i < ALL_PIXEL_FORMATS.size(); ++i) {
        if (static_cast<std::size_t>(ALL_PIXEL_FORMATS[i]) != i) return false;
    }
    return true;
}());

// The layout of one pixel: the byte that holds each channel, -1 for a channel the format does not
// store. A format without alpha reads as opaque; grey 8 holds one level for red, green and blue
// alike; alpha 8 reads as white.
template <PixelFormat F, int BYTES, int GREY_AT, int RED_AT, int GREEN_AT, int BLUE_AT,
          int ALPHA_AT>
struct PixelLayout {
    static constexpr PixelFormat FORMAT = F;
    static constexpr int BYTES_PER_PIXEL = BYTES;
    static constexpr int GREY = GREY_AT;
    static constexpr int RED = RED_AT;
    static constexpr int GREEN = GREEN_AT;
    static constexpr int BLUE = BLUE_AT;
    static constexpr int ALPHA = ALPHA_AT;
    static constexpr bool HAS_ALPHA = ALPHA_AT >= 0;
    // Red, green and blue of their own (not grey 8, not alpha 8).
    static constexpr bool HAS_COLOUR = RED_AT >= 0;
};

// A format as a type, for code that is compiled once per format. Defined for the six formats
// only: naming the tag of any other value does not compile.
template <PixelFormat F>
struct FormatTag;
// clang-format off
//                                                                bytes grey red green blue alpha
template <> struct FormatTag<PixelFormat::Grey8>  : PixelLayout<PixelFormat::Grey8,  1,  0, -1, -1, -1, -1> {};
template <> struct FormatTag<PixelFormat::Alpha8> : PixelLayout<PixelFormat::Alpha8, 1, -1, -1, -1, -1,  0> {};
template <> struct FormatTag<PixelFormat::BGR24>  : PixelLayout<PixelFormat::BGR24,  3, -1,  2,  1,  0, -1> {};
template <> struct FormatTag<PixelFormat::RGB24>  : PixelLayout<PixelFormat::RGB24,  3, -1,  0,  1,  2, -1> {};
template <> struct FormatTag<PixelFormat::BGRA32> : PixelLayout<PixelFormat::BGRA32, 4, -1,  2,  1,  0,  3> {};
template <> struct FormatTag<PixelFormat::RGBA32> : PixelLayout<PixelFormat::RGBA32, 4, -1,  0,  1,  2,  3> {};
// clang-format on

// True for the six formats, false for any other value: a template that takes a format as its
// argument requires it, so that it cannot be made for a value that is none.
template <PixelFormat F>
concept KnownPixelFormat = requires {
    sizeof(FormatTag<F>);
};

namespace pixel_format_detail {

template <class Visitor, std::size_t... I>
constexpr bool VisitsEach(std::index_sequence<I...>) {
    if constexpr ((std::is_invocable_v<Visitor, FormatTag<ALL_PIXEL_FORMATS[I]>> && ...)) {
        using First = std::invoke_result_t<Visitor, FormatTag<ALL_PIXEL_FORMATS[0]>>;
        return (
            std::same_as<First, std::invoke_result_t<Visitor, FormatTag<ALL_PIXEL_FORMATS[I]>>> &&
            ...);
    } else {
        return false;
    }
}

}  // namespace pixel_format_detail

// A callable that handles every format: it takes each FormatTag and gives one result type.
template <class Visitor>
concept FormatVisitor =
    pixel_format_detail::VisitsEach<Visitor>(std::make_index_sequence<ALL_PIXEL_FORMATS.size()>{});

// Throws std::invalid_argument naming the value: what VisitFormat does with a value that is none
// of the six formats.
[[noreturn]] void RefuseUnknownPixelFormat(PixelFormat format);

// Calls visit(FormatTag<format>{}) and returns what it returns. A value that is none of the six
// formats throws std::invalid_argument (RefuseUnknownPixelFormat) and the visitor is not called.
template <FormatVisitor Visitor>
constexpr decltype(auto) VisitFormat(PixelFormat format, Visitor&& visit) {
    // No default, and -Wswitch an error here whatever the build's warnings: a format added to
    // the enumeration and left out of this switch does not compile (nor, then, is it forgotten
    // in ALL_PIXEL_FORMATS and FormatTag, which the cases below need).
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
    switch (format) {
        case PixelFormat::Grey8:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::Grey8>{});
        case PixelFormat::Alpha8:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::Alpha8>{});
        case PixelFormat::BGR24:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::BGR24>{});
        case PixelFormat::RGB24:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::RGB24>{});
        case PixelFormat::BGRA32:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::BGRA32>{});
        case PixelFormat::RGBA32:
            return std::forward<Visitor>(visit)(FormatTag<PixelFormat::RGBA32>{});
    }
#pragma GCC diagnostic pop
    RefuseUnknownPixelFormat(format);
}

// Bytes of one pixel: 1, 3 or 4. Throws std::invalid_argument for a value that is no format.
constexpr int BytesPerPixel(PixelFormat format) {
    return VisitFormat(format, [](auto tag) { return tag.BYTES_PER_PIXEL; });
}

// Whether the format stores alpha: alpha 8, BGRA 32 and RGBA 32 do. Throws as BytesPerPixel does.
constexpr bool HasAlpha(PixelFormat format) {
    return VisitFormat(format, [](auto tag) { return tag.HAS_ALPHA; });
}

}  // namespace tocklet
