/*
 * Declares the options of import into Unicode formats and turns their texts into checked settings.
 * AddUnicodeImportOptions binds each option to a field of UnicodeImportTexts, which the parser
 * fills. CheckUnicodeImport then runs after parsing, chooses the format first because later checks
 * depend on it, and replaces the importer's defaults only where a text was given. What the user
 * got wrong leaves as a cli::UsageError naming the option.
 */
#include "tocklet/tools/font_unicode_args.h"

#include "tocklet/font/char_set.h"
#include "tocklet/font/one_bit_font.h"
#include "tocklet/tools/cli.h"

namespace tocklet::font_tool {

namespace {

using cli::UsageError;

// Both bounds are allowed: with 0 to 255, "255" passes and "256" ends in "--padding must be 0 to
// 255, not 256".
int32_t Whole(const std::string& text, const char* option, int32_t low, int32_t high) {
    const int32_t v = cli::ParseInts(text, 1, option, "N")[0];
    if (v < low || v > high) {
        throw UsageError(std::string(option) + " must be " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + std::to_string(v));
    }
    return v;
}

std::string FormatNames() {
    std::vector<std::string> names;
    for (const FontFormat& f : FontFormats())
        names.push_back(f.name);
    return cli::JoinWithOr(names);
}

}  // namespace

// An explicit --format wins over OUT's extension, and an unknown one is an error even if the
// extension would have named a format. `fallback` serves only when neither decides; null makes
// that case an error. The result is never null.
const FontFormat* ChooseFormat(const std::string& format, const std::string& out,
                               const FontFormat* fallback) {
    const FontFormat* chosen = nullptr;
    if (!format.empty()) {
        chosen = FindFontFormat(format);
        if (!chosen) {
            throw UsageError("--format: unknown format '" + format + "'; it is one of " +
                             FormatNames());
        }
    } else {
        chosen = FontFormatForPath(out);
        if (!chosen) chosen = fallback;
        if (!chosen) {
            throw UsageError("OUT '" + out +
                             "' has no extension that names a format; give --format (" +
                             FormatNames() + ")");
        }
    }
    // Tested on the final choice, so it holds whether the format came from --format, the extension
    // or the fallback.
    if (chosen->separate_pages && cli::IsStdio(out)) {
        throw UsageError(std::string("the ") + chosen->name +
                         " format writes its pages beside OUT; standard output cannot take them");
    }
    return chosen;
}

// The parser keeps references to the fields of `texts`, so it must live until parsing is over.
// Numbers are taken as text so that an option left out, whose text is empty, can be told from one
// given with the default value.
void AddUnicodeImportOptions(CLI::App& import, UnicodeImportTexts& texts) {
    // The defaults --help names are the importer's own.
    const UnicodeImportOptions defaults;
    import.add_option("--format", texts.format,
                      "the format to write: " + FormatNames() + " (default: from OUT's extension)");
    import
        .add_option("--chars", texts.chars,
                    "characters to take: code points (65, 0x41, U+0041), ranges (32-126) and "
                    "names (ascii, latin1, latin-ext, greek, cyrillic), comma-separated; may be "
                    "repeated (default: latin1)")
        ->allow_extra_args(false);  // one SET each time, so that OUT after it stays OUT
    import.add_option("--chars-file", texts.chars_file,
                      "take every character of this UTF-8 text file too");
    import.add_flag("--strict", texts.strict,
                    "exit 1 when the font lacks some of the chosen characters");
    import.add_option("--page-size", texts.page_size,
                      "largest glyph page W,H in pixels (default " +
                          std::to_string(defaults.page_width) + "," +
                          std::to_string(defaults.page_height) + ")");
    import.add_option(
        "--padding", texts.padding,
        "transparent pixels around each glyph (default " + std::to_string(defaults.padding) + ")");
    import.add_option(
        "--spacing", texts.spacing,
        "pixels between glyph rectangles (default " + std::to_string(defaults.spacing) + ")");
    import.add_flag("--grid", texts.grid, "place glyphs in equal cells instead of packing them");
    import.add_flag("--no-kerning", texts.no_kerning, "leave the font's kerning pairs out");
}

// `s` should arrive with the importer's defaults, as values not given are left alone. The
// character set may stay empty; the default set is added when the import runs.
void CheckUnicodeImport(const UnicodeImportTexts& t, const std::string& out, ImportSettings& s) {
    UnicodeImportOptions& o = s.options;
    s.format = ChooseFormat(t.format, out, FindFontFormat("ift"));
    // Repeated sets add up, and overlaps count once: "32-126" and "65" together select 95
    // characters.
    for (const std::string& set : t.chars) {
        try {
            AddCharSet(set, o.chars);
        } catch (const CharSetError& e) {
            throw UsageError(std::string("--chars ") + e.what());
        }
    }
    if (!t.chars_file.empty()) s.chars_file = t.chars_file;
    if (!t.page_size.empty()) {
        const auto v = cli::ParseInts(t.page_size, 2, "--page-size", "W,H");
        for (const int32_t n : v) {
            // Each number is tested alone, so "512,0" is refused for its height.
            if (n < 1 || n > UNICODE_FONT_MAX_PAGE) {
                throw UsageError("--page-size must be 1 to " +
                                 std::to_string(UNICODE_FONT_MAX_PAGE) + " pixels each way, not '" +
                                 t.page_size + "'");
            }
        }
        o.page_width = v[0];
        o.page_height = v[1];
    }
    if (!t.padding.empty()) o.padding = Whole(t.padding, "--padding", 0, 255);
    if (!t.spacing.empty()) o.spacing = Whole(t.spacing, "--spacing", 0, 255);
    o.grid = t.grid;
    o.kerning = t.no_kerning ? KerningSource::None : KerningSource::Auto;
    // The one-bit formats are rendered one bit a pixel whether or not --mono was given.
    o.mono = o.mono || StoresOneBit(*s.format);
    s.strict = t.strict;
    // An option counts as given even when its value equals the default. --format is left out of
    // the list, since it is how the .ift record itself may be chosen.
    const bool any_given = !t.chars.empty() || !t.chars_file.empty() || !t.page_size.empty() ||
                           !t.padding.empty() || !t.spacing.empty() || t.grid || t.strict ||
                           t.no_kerning;
    // Also reached when the .ift record was only the fallback, so an OUT without a known extension
    // is refused together with --chars. Being last, it lets a malformed value be reported first.
    if (std::string_view(s.format->name) == "ift" && any_given) {
        throw UsageError(
            "--chars, --chars-file, --strict, --page-size, --padding, --spacing, --grid and "
            "--no-kerning do not apply to the .ift record, which holds the codes 0..255 in a grid; "
            "choose "
            "another format");
    }
}

}  // namespace tocklet::font_tool
