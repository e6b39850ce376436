/*
 * Converts between 16-bit text and UTF-8, Latin-1 bytes or integers, and strips or compares
 * strings. The functions keep no state between calls and hand back new values. Malformed input
 * raises no error: the UTF converters put U+FFFD in its place and go on, and TextToInt stops at
 * the first character that does not fit.
 */
#include "tocklet/platform/text.h"

#include <algorithm>
#include <vector>

namespace tocklet {

std::u16string IntToText(int64_t value) {
    // Work on the magnitude as unsigned so that the most negative value has no overflow.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The largest magnitude, 2^63, has 19 digits. They are stored lowest first, 205 as 5, 0, 2,
    // and copied out backwards.
    char16_t digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::u16string out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    if (value < 0) out.push_back(u'-');
    while (n > 0)
        out.push_back(digits[--n]);
    return out;
}

int32_t TextToInt(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Unsigned arithmetic wraps modulo 2^32 with no undefined overflow: "4294967297" gives 1.
        value = value * 10u + static_cast<uint32_t>(text[i] - u'0');
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// A bad sequence costs one byte, not its claimed length, so decoding picks up again at the next
// valid lead byte: E2 82 41 gives U+FFFD twice, then "A".
std::u16string Utf8ToText(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int extra;
        if (b0 < 0x80) {
            cp = b0, extra = 0;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1Fu, extra = 1;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0Fu, extra = 2;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07u, extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + static_cast<std::size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3Fu);
        }
        // The smallest code point each length may carry, indexed by extra. C0 AF would decode to
        // 0x2F, below 0x80, and is refused as overlong.
        static constexpr uint32_t MIN_CODE_POINT[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < MIN_CODE_POINT[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 here: the top ten bits, 0x3D, give D83D and the low ten,
            // 0x200, give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string TextToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string BytesToText(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    // Without the unsigned step, a signed char holding 0xE9 would extend to U+FFE9 instead of
    // U+00E9.
    for (char c : bytes)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

namespace {

template <class Char>
std::basic_string<Char> StripExtensionOf(std::basic_string_view<Char> path) {
    const std::size_t slash = path.rfind(Char('/'));
    const std::size_t dot = path.rfind(Char('.'));
    // A dot in a directory name does not count: "a.b/c" stays whole, while "a/b.c.d" gives
    // "a/b.c".
    if (dot == path.npos || (slash != path.npos && dot < slash)) {
        return std::basic_string<Char>(path);
    }
    return std::basic_string<Char>(path.substr(0, dot));
}

}  // namespace

std::u16string StripExtension(std::u16string_view path) {
    return StripExtensionOf(path);
}

std::string StripExtension(std::string_view path) {
    return StripExtensionOf(path);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // A fixed ASCII range, so the locale has no say and bytes from 0x80 up are compared as they
    // are.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Fills the table row by row: at the start of round i, previous[j] is the distance from the first
// i - 1 bytes of a to the first j bytes of b, and from round 2 on before holds the row above that.
std::size_t EditDistanceIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    // Three rows of the distance table: the row two back is needed for swaps.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // Turning "ab" into "ba" costs before[0] + 1 = 1 here, where the three edits above
            // give 2. The tests on i and j come first because they keep the indexes from going
            // below 0.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        // Rotates the rows: row i becomes previous, row i - 1 becomes before, and the oldest is
        // left in row to be overwritten.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    // The last rotation put the final row in previous; when a is empty it is still the starting
    // row, which gives b.size().
    return previous[b.size()];
}

}  // namespace tocklet
