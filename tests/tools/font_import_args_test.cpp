// tocklet-font import's command line lands in the importer's own options: every option in its
// field, the importer's defaults where none is given.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tocklet/font/char_set.h"
#include "tocklet/tools/font_args.h"

namespace {

using tocklet::KerningSource;
using tocklet::UnicodeImportOptions;
using tocklet::font_tool::Args;

// Puts the program name, the subcommand and the font file in front, so a caller's list starts at
// OUT. The CLI::App ends with this call, so the tests read the returned Args after it is gone.
Args ParseImport(std::vector<const char*> words) {
    words.insert(words.begin(), {"tocklet-font", "import", "f.ttf"});
    CLI::App app;
    return tocklet::font_tool::Parse(app, static_cast<int>(words.size()), words.data());
}

TEST(FontImportArgs, EveryOptionLandsInTheImportersOptions) {
    // The bytes C3 A4 are UTF-8 for U+00E4, so the name must arrive as four UTF-16 units, not
    // five.
    const Args args = ParseImport(
        {"o.uft",        "--size", "12",          "--mono",       "--name",    "N\xc3\xa4me",
         "--author",     "A",      "--chars",     "ascii",        "--chars",   "0x4E2D",
         "--chars-file", "c.txt",  "--page-size", "128,64",       "--padding", "2",
         "--spacing",    "0",      "--grid",      "--no-kerning", "--strict"});
    const UnicodeImportOptions& o = args.import.options;
    EXPECT_EQ(o.size, 12);
    EXPECT_TRUE(o.mono);
    EXPECT_EQ(o.name, std::u16string(u"N\u00e4me"));
    EXPECT_EQ(o.author, std::u16string(u"A"));
    // A repeated --chars adds to the set: the single code point and the whole of "ascii" must both
    // be there.
    std::set<char32_t> chars = {0x4E2D};
    tocklet::AddCharSet("ascii", chars);
    EXPECT_EQ(o.chars, chars);
    EXPECT_EQ(o.page_width, 128);
    EXPECT_EQ(o.page_height, 64);
    EXPECT_EQ(o.padding, 2);
    EXPECT_EQ(o.spacing, 0);
    EXPECT_TRUE(o.grid);
    EXPECT_EQ(o.kerning, KerningSource::None);
    EXPECT_EQ(o.face_index, 0);
    // The test creates no c.txt, so parsing must keep the path without opening it.
    EXPECT_EQ(args.import.chars_file, "c.txt");
    EXPECT_TRUE(args.import.strict);
    // No option names the format; it follows from OUT's extension. STREQ compares the text, where
    // EQ would compare pointers.
    EXPECT_STREQ(args.import.format->name, "uft");
}

TEST(FontImportArgs, OptionsNotGivenAreTheImportersDefaults) {
    // Read from a fresh object, so a changed importer default needs no edit here.
    const UnicodeImportOptions defaults;
    const struct {
        const char* out;
        const char* format;
        bool mono;  // the one-bit formats are rendered one bit a pixel without --mono
    } cases[] = {{"o.uft", "uft", false}, {"o.ift", "ift", false}, {"o.bdf", "bdf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // --size is required, so it is given even here.
        const Args args = ParseImport({c.out, "--size", "7"});
        const UnicodeImportOptions& o = args.import.options;
        EXPECT_EQ(o.size, 7);
        EXPECT_EQ(o.mono, c.mono);
        // Tests for absence: a name given as empty text would still count as set.
        EXPECT_FALSE(o.name);
        EXPECT_FALSE(o.author);
        EXPECT_TRUE(o.chars.empty());
        EXPECT_EQ(o.page_width, defaults.page_width);
        EXPECT_EQ(o.page_height, defaults.page_height);
        EXPECT_EQ(o.padding, defaults.padding);
        EXPECT_EQ(o.spacing, defaults.spacing);
        EXPECT_EQ(o.grid, defaults.grid);
        EXPECT_EQ(o.kerning, defaults.kerning);
        EXPECT_FALSE(args.import.chars_file);
        EXPECT_FALSE(args.import.strict);
        EXPECT_STREQ(args.import.format->name, c.format);
    }
}

}  // namespace
