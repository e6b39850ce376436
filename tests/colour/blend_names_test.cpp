// The names the blend modes answer to (BlendModeNames, FindBlendMode) and the suggestions for a
// name that is none of them (ClosestBlendModeNames).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every name is one word for one mode: no two alike without case, each found (in any case) as
// the mode it names, and each kind is there exactly where its rule says.
TEST(BlendNamesTest, EveryNameReachesItsModeAndNoWordIsTakenTwice) {
    std::map<std::string, const BlendMode*> words;
    for (const BlendModeName& entry : BlendModeNames()) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(words.emplace(Lower(entry.name), entry.mode).second) << "named twice";
        EXPECT_EQ(FindBlendMode(entry.name), entry.mode);
        EXPECT_EQ(FindBlendMode(Lower(entry.name)), entry.mode);
    }
    for (const BlendMode& mode : BlendModes()) {
        SCOPED_TRACE(std::string(mode.name));
        EXPECT_EQ(words[Lower(mode.name)], &mode);
        std::string american(mode.name);
        for (std::size_t at; (at = american.find("Colour")) != std::string::npos;)
            american.replace(at, 6, "Color");
        EXPECT_EQ(words[Lower(american)], &mode);
        if (mode.keyword.empty()) continue;
        EXPECT_EQ(words["w3c-" + std::string(mode.keyword)], &mode);
        // The keyword reaches the standard mode unless a mode of the table has it as its name.
        const auto named = std::find_if(BlendModes().begin(), BlendModes().end(),
                                        [&](auto& m) { return Lower(m.name) == mode.keyword; });
        EXPECT_EQ(words[std::string(mode.keyword)], named == BlendModes().end() ? &mode : &*named);
    }
    // The words people type, as the tool's users rely on them.
    const struct {
        const char* name;
        BlendFunction mode;
    } cases[] = {
        {"ColorDodge", BlendColourDodge},    {"colorburn", BlendColourBurn},
        {"color-dodge", BlendW3CColorDodge}, {"Hue", BlendW3CHue},
        {"saturation", BlendW3CSaturation},  {"COLOR", BlendW3CColor},
        {"Luminosity", BlendW3CLuminosity},  {"multiply", BlendMultiply},
        {"W3C-Multiply", BlendW3CMultiply},  {"w3cmultiply", BlendW3CMultiply},
        {"LinearDodge", BlendAdd},           {"darkenonly", BlendDarken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BlendMode* mode = FindBlendMode(c.name);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->function, c.mode);
    }
    EXPECT_EQ(FindBlendMode("Divide"), nullptr);  // no mode here divides d by s
    EXPECT_EQ(FindBlendMode("w3c-"), nullptr);
}

// Each editor's name computes the editors' formula on every channel pair: the formulas are
// written here anew, and every row of blend_mode_aliases.h must have one.
TEST(BlendNamesTest, EditorNamesComputeTheEditorsFormulaOnEveryPair) {
    const std::map<std::string, std::function<int(int, int)>> formulas = {
        {"LinearDodge", [](int s, int d) { return std::min(255, s + d); }},
        {"Addition", [](int s, int d) { return std::min(255, s + d); }},
        {"DarkenOnly", [](int s, int d) { return std::min(s, d); }},
        {"LightenOnly", [](int s, int d) { return std::max(s, d); }},
    };
    std::vector<std::string> aliases;
#define TOCKLET_BLEND_MODE_ALIAS(alias, mode, formula) aliases.push_back(#alias);
#include "tocklet/colour/blend_mode_aliases.h"
#undef TOCKLET_BLEND_MODE_ALIAS
    int editor_names = 0;
    for (const BlendModeName& entry : BlendModeNames())
        editor_names += entry.kind == BlendNameKind::Editor;
    EXPECT_EQ(editor_names, static_cast<int>(aliases.size())) << "an editor's name is shadowed";
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        const auto formula = formulas.find(alias);
        ASSERT_NE(formula, formulas.end()) << "no formula to check the name against";
        const BlendMode* mode = FindBlendMode(alias);
        ASSERT_NE(mode, nullptr);
        for (int s = 0; s < 256; ++s) {
            for (int d = 0; d < 256; ++d) {
                // The channels in three different orders, so that each sees every pair.
                int r = -1, g = -1, b = -1;
                mode->function(s, d, 255 - s, d, s, 255 - d, r, g, b);
                ASSERT_EQ(r, formula->second(s, d)) << s << "," << d;
                ASSERT_EQ(g, formula->second(d, s)) << d << "," << s;
                ASSERT_EQ(b, formula->second(255 - s, 255 - d)) << 255 - s << "," << 255 - d;
            }
        }
    }
}

TEST(BlendNamesTest, SuggestionsAreTheClosestModesNearestFirst) {
    const auto names = [](std::string_view typed, std::size_t count) {
        std::vector<std::string> out;
        for (const BlendModeName& entry : ClosestBlendModeNames(typed, count))
            out.emplace_back(entry.name);
        return out;
    };
    const struct {
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        // A swap of neighbours is one edit; each mode once, by the nearest of its names.
        {"mutliply", {"Multiply", "AddMultiply", "XYZMultiply"}},
        {"colordoge", {"ColorDodge", "color-dodge", "ColorBurn"}},
        {"softlite", {"SoftLight", "soft-light", "Subtract"}},
        {"hsl-hue", {"HSLHue", "w3c-hue", "HSVValue"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(names(c.typed, 3), c.expected);
    }
    EXPECT_EQ(names("Screen", 1), std::vector<std::string>{"Screen"});
    EXPECT_TRUE(names("anything", 0).empty());
    EXPECT_EQ(names("x", 1000).size(), BlendModes().size());
}

TEST(BlendNamesTest, EditDistanceCountsInsertionsDeletionsChangesAndSwaps) {
    const struct {
        const char *a, *b;
        std::size_t distance;
    } cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"Multiply", "MULTIPLY", 0},
        {"mutliply", "Multiply", 1},
        {"kitten", "sitting", 3},
        {"ab", "ba", 1},
        // Optimal string alignment: a swapped pair is not edited again.
        {"ca", "abc", 3},
        {"Add", "Addition", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditDistanceIgnoringCase(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(EditDistanceIgnoringCase(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace tocklet
