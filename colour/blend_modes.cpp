// The definitions of the blend modes and their table, both generated from blend_mode_list.h: each
// mode runs its formula (from the family's formula header) through its wrapper.
#include "tocklet/colour/blend_modes.h"

#include <algorithm>
#include <deque>
#include <string>

#include "tocklet/colour/colour_space_recipes.h"
#include "tocklet/colour/cross_channel_formulas.h"
#include "tocklet/colour/mode_wrappers.h"
#include "tocklet/colour/per_channel_formulas.h"
#include "tocklet/colour/standard_formulas.h"
#include "tocklet/colour/tangent_product_bitwise_formulas.h"
#include "tocklet/platform/text.h"

namespace tocklet {

using namespace blend_detail;

// Each list entry becomes one function that forwards both colours and the three output references
// to impl unchanged. The family and description arguments are ignored here and used by the table
// below.
#define TOCKLET_BLEND_MODE(name, family, impl, description)                                    \
    void Blend##name(int r1, int g1, int b1, int r2, int g2, int b2, int& r, int& g, int& b) { \
        impl(r1, g1, b1, r2, g2, b2, r, g, b);                                                 \
    }
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    TOCKLET_BLEND_MODE(name, family, impl, description)
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE

namespace {

// Rows follow the order of the list, and ModeIndex depends on that. A plain mode gives no keyword,
// and NameTable skips modes whose keyword is empty.
constexpr BlendMode MODES[] = {
#define TOCKLET_BLEND_MODE(name, family, impl, description) \
    {#name, Blend##name, BlendFamily::family, description},
#define TOCKLET_STANDARD_BLEND_MODE(name, keyword, family, impl, description) \
    {#name, Blend##name, BlendFamily::family, description, keyword},
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};

// Each mode's position in the table, by its name in the list.
enum class ModeIndex : std::size_t {
// Both macros must yield exactly one enumerator per entry, as they yield one row each in MODES.
// Counting from 0 over the same list then makes the enumerator's value the row's index.
#define TOCKLET_BLEND_MODE(name, ...) name,
#define TOCKLET_STANDARD_BLEND_MODE(name, ...) name,
#include "tocklet/colour/blend_mode_list.h"
#undef TOCKLET_STANDARD_BLEND_MODE
#undef TOCKLET_BLEND_MODE
};

struct Alias {
    std::string_view name;
    ModeIndex mode;
};

// An alias for a mode that isn't in the list fails to compile, because ModeIndex has no such
// enumerator.
constexpr Alias EDITOR_NAMES[] = {
#define TOCKLET_BLEND_MODE_ALIAS(alias, mode, formula) {#alias, ModeIndex::mode},
#include "tocklet/colour/blend_mode_aliases.h"
#undef TOCKLET_BLEND_MODE_ALIAS
};

// Every name of every mode, built once from the table and the editors' names.
class NameTable {
  public:
    // The order of the passes sets priority, since Add keeps the first claim on a name. Separate
    // loops let every mode's own name win over another mode's American spelling, keyword or editor
    // name.
    NameTable() {
        for (const BlendMode& mode : MODES)
            Add(std::string(mode.name), mode, BlendNameKind::Name);
        for (const BlendMode& mode : MODES) {
            std::string american(mode.name);
            // The search restarts from the beginning after each replacement and ends because
            // "Color" can't form a new "Colour". The match is case-sensitive.
            for (std::size_t at; (at = american.find("Colour")) != std::string::npos;)
                american.replace(at, 6, "Color");
            if (american != mode.name) Add(std::move(american), mode, BlendNameKind::American);
        }
        for (const BlendMode& mode : MODES) {
            if (!mode.keyword.empty()) Add(std::string(mode.keyword), mode, BlendNameKind::Keyword);
        }
        for (const BlendMode& mode : MODES) {
            if (!mode.keyword.empty()) {
                // The prefix gives a standard mode a second route: if its bare keyword was already
                // taken by an earlier name, "w3c-" plus the keyword can still reach it.
                Add("w3c-" + std::string(mode.keyword), mode, BlendNameKind::Standard);
            }
        }
        for (const Alias& alias : EDITOR_NAMES) {
            Add(std::string(alias.name), MODES[static_cast<std::size_t>(alias.mode)],
                BlendNameKind::Editor);
        }
    }

    std::span<const BlendModeName> names() const { return names_; }

  private:
    // A name already present in any letter case is dropped silently, so the names stay unique
    // under the comparison that FindBlendMode uses.
    void Add(std::string name, const BlendMode& mode, BlendNameKind kind) {
        for (const BlendModeName& taken : names_) {
            if (SameIgnoringCase(taken.name, name)) return;
        }
        // A deque never moves what it holds, so the views into it stay valid.
        names_.push_back({storage_.emplace_back(std::move(name)), &mode, kind});
    }

    // Owns the text that names_ views, so a copied NameTable would still view the original's
    // strings.
    std::deque<std::string> storage_;
    std::vector<BlendModeName> names_;
};

const NameTable& Names() {
    // Built on the first call and kept until the program exits, so spans and names handed out stay
    // usable.
    static const NameTable TABLE;
    return TABLE;
}

}  // namespace

std::string_view BlendFamilyName(BlendFamily family) {
    switch (family) {
        case BlendFamily::PerChannel:
            return "per-channel";
        case BlendFamily::CrossChannel:
            return "cross-channel";
        case BlendFamily::TangentProductBitwise:
            return "tangent/product/bitwise";
        case BlendFamily::ColourSpace:
            return "colour space";
        case BlendFamily::Standard:
            return "standard";
        case BlendFamily::StandardNonSeparable:
            return "standard non-separable";
    }
    // Reached only by a value that matches none of the cases, such as one cast from an integer.
    return "unknown";
}

std::span<const BlendMode> BlendModes() {
    return MODES;
}

std::span<const BlendModeName> BlendModeNames() {
    return Names().names();
}

// Returns null for an unknown name; otherwise the pointer is into the static table and needs no
// freeing.
const BlendMode* FindBlendMode(std::string_view name) {
    for (const BlendModeName& entry : BlendModeNames()) {
        if (SameIgnoringCase(entry.name, name)) return entry.mode;
    }
    return nullptr;
}

// Keeps one candidate per mode, so several spellings of one mode can't crowd out the others. The
// result is shorter than count when there are fewer modes, and empty when count is 0.
std::vector<BlendModeName> ClosestBlendModeNames(std::string_view name, std::size_t count) {
    // The nearest name of each mode, in the order of BlendModeNames.
    struct Candidate {
        BlendModeName entry;
        std::size_t distance;
    };
    std::vector<Candidate> nearest;
    for (const BlendModeName& entry : BlendModeNames()) {
        const std::size_t distance = EditDistanceIgnoringCase(name, entry.name);
        const auto same_mode =
            std::find_if(nearest.begin(), nearest.end(),
                         [&](const Candidate& c) { return c.entry.mode == entry.mode; });
        // Only a strictly smaller distance replaces the stored name. For one mode with distances
        // 5, 3 and 3, the second name is kept. The replacement happens in place, so the mode keeps
        // its position for the tie-breaking below.
        if (same_mode == nearest.end()) {
            nearest.push_back({entry, distance});
        } else if (distance < same_mode->distance) {
            *same_mode = {entry, distance};
        }
    }
    // Stable, so that ties keep the order of the names.
    std::stable_sort(nearest.begin(), nearest.end(), [](const Candidate& x, const Candidate& y) {
        return x.distance < y.distance;
    });
    std::vector<BlendModeName> closest;
    for (std::size_t i = 0; i < nearest.size() && i < count; ++i)
        closest.push_back(nearest[i].entry);
    return closest;
}

}  // namespace tocklet
