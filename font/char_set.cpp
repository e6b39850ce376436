/*
 * Turns written character sets and UTF-8 text into ordered sets of code points, and prints such
 * sets as runs. AddCharSet cuts its input at commas and tries each item as a name, then a range,
 * then one code point, with CodePoint reading the numbers. Both adders gather their results
 * locally and touch the caller's set last, so bad input throws CharSetError before anything is
 * added.
 */
#include "tocklet/font/char_set.h"

#include <cctype>
#include <charconv>

#include "tocklet/font/unicode_font.h"
#include "tocklet/platform/text.h"

namespace tocklet {

namespace {

struct Range {
    char32_t first, last;
};

struct Named {
    const char* name;
    Range ranges[3];  // unused entries are {0, 0} after the first
    int count;
};

const Named NAMED_SETS[] = {
    {"ascii", {{0x20, 0x7E}}, 1},
    {"latin1", {{0x20, 0x7E}, {0xA0, 0xFF}}, 2},
    {"latin-ext", {{0x20, 0x7E}, {0xA0, 0x24F}}, 2},
    {"greek", {{0x370, 0x3FF}}, 1},
    {"cyrillic", {{0x400, 0x4FF}}, 1},
};

std::string_view Trim(std::string_view s) {
    // The cast matters: isspace is undefined for a negative char, which bytes from 0x80 up are
    // where char is signed.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

[[noreturn]] void Bad(std::string_view item, const std::string& why) {
    throw CharSetError("'" + std::string(item) + "': " + why);
}

// One code point: decimal, or hexadecimal after 0x or U+.
char32_t CodePoint(std::string_view text, std::string_view item) {
    int base = 10;
    const std::string lower = Lower(text);
    std::string_view digits = lower;
    if (digits.starts_with("0x") || digits.starts_with("u+")) {
        // from_chars takes no prefix itself, so it is cut off here; "0x" alone leaves no digits
        // and is refused below.
        digits.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec == std::errc::invalid_argument ||
        end != digits.data() + digits.size()) {
        Bad(item,
            "not a code point (write 65, 0x41 or U+0041), a range or a set name (ascii, "
            "latin1, latin-ext, greek, cyrillic)");
    }
    // On overflow from_chars leaves value at 0 but still moves end past the digits, so without the
    // test of ec a 30-digit number would pass as U+0000.
    if (ec == std::errc::result_out_of_range || value > UNICODE_MAX) {
        Bad(item, "beyond U+10FFFF, the last Unicode character");
    }
    return static_cast<char32_t>(value);
}

}  // namespace

void AddCharSet(std::string_view set, std::set<char32_t>& chars) {
    std::vector<Range> ranges;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = set.find(',', start);
        const std::string_view item = Trim(set.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // After a trailing comma start equals set.size(), so "ascii," yields a last empty item and
        // is refused, as is "65,,66".
        if (item.empty()) throw CharSetError("'" + std::string(set) + "' has an empty item");
        const std::string name = Lower(item);
        const Named* named = nullptr;
        // The whole item is looked up before any dash is sought, because "latin-ext" contains one
        // and would otherwise be read as a range.
        for (const Named& n : NAMED_SETS) {
            if (name == n.name) named = &n;
        }
        if (named) {
            ranges.insert(ranges.end(), named->ranges, named->ranges + named->count);
        } else if (const std::size_t dash = item.find('-'); dash != std::string_view::npos) {
            const char32_t first = CodePoint(Trim(item.substr(0, dash)), item);
            // Only the first dash splits, so in "1-2-3" this end is "2-3", which CodePoint refuses
            // while naming the whole item.
            const char32_t last = CodePoint(Trim(item.substr(dash + 1)), item);
            if (last < first) Bad(item, "the range ends before it starts");
            ranges.push_back({first, last});
        } else {
            const char32_t c = CodePoint(item, item);
            ranges.push_back({c, c});
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    for (const Range& r : ranges) {
        // Each last is at most 0x10FFFF, so ++c cannot wrap and the loop ends; the set drops what
        // overlapping ranges repeat.
        for (char32_t c = r.first; c <= r.last; ++c)
            chars.insert(c);
    }
}

void AddTextChars(std::string_view text, std::set<char32_t>& chars) {
    // Decoded through the platform's UTF-8 reader, which turns malformed bytes into U+FFFD; text
    // that does not come back as the same bytes was not UTF-8. The first byte that differs is
    // where it stopped being so.
    const std::u16string units = Utf8ToText(text);
    const std::string again = TextToUtf8(units);
    if (again != text) {
        std::size_t at = 0;
        while (at < text.size() && at < again.size() && text[at] == again[at])
            ++at;
        throw CharSetError("the text is not UTF-8 (at byte " + std::to_string(at) + ")");
    }
    const std::u32string points = CodePoints(units);
    std::set<char32_t> found;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (i == 0 && c == 0xFEFF) continue;  // a byte order mark
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        found.insert(c);
    }
    chars.merge(found);
}

std::u32string CodePoints(std::u16string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // ++i consumes the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        }
        out += c;
    }
    return out;
}

std::string CodePointRuns(const std::set<char32_t>& chars) {
    std::string out;
    for (auto it = chars.begin(); it != chars.end();) {
        const char32_t first = *it;
        char32_t last = first;
        // The set is sorted, so a run is a stretch of neighbours one apart. The condition itself
        // advances it, leaving it on the next run's first element, which is why the outer loop has
        // no step.
        while (++it != chars.end() && *it == last + 1)
            last = *it;
        if (!out.empty()) out += ", ";
        out += CodePointName(first);
        if (last != first) out += "-" + CodePointName(last);
    }
    return out;
}

}  // namespace tocklet
