/*
 * Declares the command line of tocklet-font and turns what was typed into a checked Args. One
 * table pairs a subcommand's name and summary with a function that registers its options and with
 * the action to run. Parse calls those functions before CLI11 reads the arguments, then runs the
 * check belonging to the subcommand that was used. Plain values go straight into Args; texts that
 * need interpreting wait in shared holders until the check converts them. Bad usage is thrown as
 * UsageError at that point, before an action has opened a file.
 */
#include "tocklet/tools/font_args.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "tocklet/font/font.h"
#include "tocklet/font/freetype_import.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/font_actions.h"

namespace tocklet::font_tool {
namespace {

using cli::UsageError;

// An empty text means --box was not given, and gives no box at all, which differs from a box of
// zeros. "200,0,10" becomes Vector::Create(200, 0, 10): by the help text, 200 wide, no height
// limit and ten characters.
std::optional<Vector> ParseBox(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto v = cli::ParseInts(text, 3, "--box", "W,H,N");
    return Vector::Create(v[0], v[1], v[2]);
}

// True when `path` ends in ".png" in any case.
bool HasPngExtension(const std::string& path) {
    // Without this test a three-character path would make size() - 4 wrap round to a huge
    // position, and substr would throw std::out_of_range.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for a
    // negative char, which a UTF-8 byte can be.
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// A PNG's OUT must end in .png unless forced: a name without it is most often TEXT and OUT given
// the other way round.
void CheckPngName(const std::string& out_path, bool force) {
    // Standard output has no name to judge, so it passes without --force. With "render f.ift
    // out.png Hello", OUT is "Hello" and is refused here.
    if (!cli::IsStdio(out_path) && !HasPngExtension(out_path) && !force) {
        throw UsageError("OUT '" + out_path +
                         "' does not end in .png (use --force to write it anyway)");
    }
}

// render's option texts, before they are checked.
struct RenderTexts {
    // Only align starts with a value, so an absent --align passes the same test as a typed one.
    // For the other four an empty text stands for an option not given.
    std::string align = "left", colour, mode, canvas, at;
    bool tight = false, force = false;
};

// Turns the texts into settings, throwing UsageError at the first bad one. An option left empty is
// skipped, so its setting keeps the value RenderSettings starts with; "left" likewise leaves
// r.align untouched.
RenderSettings CheckRender(const RenderTexts& o) {
    RenderSettings r;
    if (o.align == "right") {
        r.align = Font::RALIGN;
    } else if (o.align == "center" || o.align == "centre") {
        r.align = Font::CENTER;
    } else if (o.align != "left") {
        throw UsageError("--align must be left, right or center, not '" + o.align + "'");
    }
    if (!o.colour.empty()) {
        uint32_t v = 0;
        // All three conditions are needed, since from_chars stops quietly at the first character
        // that is not a hex digit. "80FF0000" is read whole as 0x80FF0000, but "0xFF0000", also
        // eight characters, stops at the x and fails the end test. Eight digits always fit in 32
        // bits.
        const auto [ptr, ec] =
            std::from_chars(o.colour.data(), o.colour.data() + o.colour.size(), v, 16);
        if (o.colour.size() != 8 || ec != std::errc() || ptr != o.colour.data() + o.colour.size()) {
            throw UsageError("--colour needs AARRGGBB (eight hex digits), not '" + o.colour + "'");
        }
        r.colour = v;
    }
    if (!o.mode.empty()) {
        r.mode = FindBlendMode(o.mode);
        if (!r.mode) throw UsageError("--mode: unknown blend mode '" + o.mode + "'");
    }
    if (!o.at.empty()) {
        const auto v = cli::ParseInts(o.at, 2, "--at", "X,Y");
        r.at_x = v[0];
        r.at_y = v[1];
    }
    if (!o.canvas.empty()) {
        const auto v = cli::ParseInts(o.canvas, 2, "--canvas", "W,H");
        // The true marks the size as typed by the user, so a bad one such as "0,50" is reported as
        // a usage error and not as a data error.
        CheckCanvas(v[0], v[1], true);
        r.canvas_w = v[0];
        r.canvas_h = v[1];
    }
    r.tight = o.tight;
    return r;
}

// The last part of `path`, after its last '/'.
std::string_view LastPart(std::string_view path) {
    // A path without a slash is returned whole, and one ending in a slash gives an empty view. The
    // result points into the caller's characters, so these must outlive it.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A PATH that names no file: its last part, or what is left of it once its extension goes, is
// empty, "." or "..", so the two files would be hidden ones (".png") or not files at all.
void CheckExportName(const std::string& path) {
    // The stripped path is kept in a named string because the second view in the loop points into
    // it.
    const std::string base = StripExtension(path);
    for (const std::string_view part : {LastPart(path), LastPart(base)}) {
        if (part.empty() || part == "." || part == "..") {
            throw UsageError("PATH '" + path +
                             "' has no file name: export writes PATH.png and PATH.dat beside it");
        }
    }
}

const char* const FONT_HELP =
    "a .ift record, a .uft font, a BMFont .fnt or .xml, 'builtin', or - for standard input";
const char* const TEXT_HELP = "the text (UTF-8)";
const char* const BOX_HELP = "limits W,H,N: width, height, characters (0 = none)";
const char* const STRICT_HELP =
    "exit 1 when the font cannot draw every character of the text (above U+00FF in a .ift "
    "font, without a glyph in a Unicode font)";
const char* const FORCE_HELP = "write OUT even when its name does not end in .png";
const char* const PNG_OUT_HELP = "the PNG file to write, ending in .png; - for standard output";

// CLI11 fills positionals in the order they are added, so an Add function must call this before it
// adds TEXT or OUT.
void AddFont(CLI::App& sub, Args& args) {
    sub.add_option("FONT", args.font, FONT_HELP)->required();
}

void AddOut(CLI::App& sub, Args& args, const char* help) {
    sub.add_option("OUT", args.out, help)->required();
}

// Each Add below adds one subcommand's positionals and options in the order --help lists them;
// texts its check reads afterwards are held by the check itself.

Check AddInfo(CLI::App& sub, Args& args) {
    // The empty Check returned below tells Parse that nothing is left to verify after parsing.
    AddFont(sub, args);
    cli::AddMaxPixels(sub, args.max_pixels);
    return {};
}

Check AddMeasure(CLI::App& sub, Args& args) {
    // The option keeps a reference to this string and writes to it during parsing, after this
    // function has returned. The check's copy of the shared pointer keeps the string alive until
    // then, so the check must capture it by value.
    const auto box = std::make_shared<std::string>();
    AddFont(sub, args);
    sub.add_option("TEXT", args.text, TEXT_HELP)->required();
    sub.add_option("--box", *box, BOX_HELP);
    sub.add_flag("--strict", args.strict, STRICT_HELP);
    cli::AddMaxPixels(sub, args.max_pixels);
    return [&args, box] { args.box = ParseBox(*box); };
}

Check AddRender(CLI::App& sub, Args& args) {
    const auto box = std::make_shared<std::string>();
    const auto t = std::make_shared<RenderTexts>();
    AddFont(sub, args);
    sub.add_option("TEXT", args.text, TEXT_HELP)->required();
    AddOut(sub, args, PNG_OUT_HELP);
    sub.add_option("--box", *box, BOX_HELP);
    sub.add_option("--align", t->align, "left, right or center");
    // Both spellings fill the same text.
    sub.add_option("--colour,--color", t->colour, "override colour AARRGGBB");
    sub.add_option("--mode", t->mode, "blend mode name, e.g. Multiply");
    sub.add_option("--canvas", t->canvas, "image size W,H (default: the text's size)");
    sub.add_option("--at", t->at, "top-left corner of the text X,Y (default 0,0)");
    sub.add_flag("--tight", t->tight,
                 "make the canvas the measured size, without the last line's descenders");
    sub.add_flag("--strict", args.strict, STRICT_HELP);
    sub.add_flag("--force", t->force, FORCE_HELP);
    cli::AddMaxPixels(sub, args.max_pixels);
    return [&args, box, t] {
        // The name is checked first, so swapped TEXT and OUT are reported ahead of a mistake in
        // the other options.
        CheckPngName(args.out, t->force);
        args.box = ParseBox(*box);
        args.render = CheckRender(*t);
    };
}

Check AddExport(CLI::App& sub, Args& args) {
    AddFont(sub, args);
    sub.add_option("PATH", args.path, "the output path; its extension is replaced")->required();
    cli::AddMaxPixels(sub, args.max_pixels);
    return [&args] {
        // This has to be tested separately, as "-" would look like an ordinary file name to
        // CheckExportName.
        if (cli::IsStdio(args.path)) {
            throw UsageError(
                "export writes two files, PATH.png and PATH.dat; standard output cannot "
                "take them");
        }
        CheckExportName(args.path);
    };
}

Check AddBuild(CLI::App& sub, Args& args) {
    // build and import read their input name into args.source, while the subcommands that load an
    // existing font use args.font.
    sub.add_option("SOURCE", args.source,
                   "the glyph source (see font_data/mentor.glyphs); - for standard input")
        ->required();
    AddOut(sub, args, "the .ift file to write; - for standard output");
    return {};
}

// import's option texts, before they are checked.
struct ImportTexts {
    std::string size;
    // These hold no value when the option is absent, and the check then leaves the name or author
    // in the import options alone.
    std::optional<std::string> name, author;
    UnicodeImportTexts unicode;
};

Check AddImport(CLI::App& sub, Args& args) {
    const auto t = std::make_shared<ImportTexts>();
    sub.add_option("FONTFILE", args.source, "the font file FreeType reads; - for standard input")
        ->required();
    AddOut(sub, args,
           "the font file to write, in --format or the format its extension names (.ift by "
           "default); - for standard output");
    sub.add_option("--size", t->size,
                   "pixels per em, 1 to " + std::to_string(MAX_IMPORT_SIZE) +
                       " (a bitmap font: one of its own sizes)")
        ->required();
    // A flag needs no conversion, so it goes straight into the import options.
    sub.add_flag("--mono", args.import.options.mono,
                 "hinted one-bit glyphs instead of coverage as alpha");
    sub.add_option("--name", t->name, "the font's name (default: its family)");
    sub.add_option("--author", t->author,
                   "the font's author (default: its copyright notice for .ift, unknown otherwise)");
    AddUnicodeImportOptions(sub, t->unicode);
    return [&args, t] {
        FontImportOptions& o = args.import.options;
        o.size = cli::ParseInts(t->size, 1, "--size", "PX")[0];
        // Checked here, before the font file is opened, so that a mistyped size costs nothing.
        if (o.size < 1 || o.size > MAX_IMPORT_SIZE) {
            throw UsageError("--size must be from 1 to " + std::to_string(MAX_IMPORT_SIZE) +
                             " pixels, not " + std::to_string(o.size));
        }
        if (t->name) o.name = Utf8ToText(*t->name);
        if (t->author) o.author = Utf8ToText(*t->author);
        // Runs last, when the size, name and author are already in args.import. It also takes OUT,
        // because the extension can decide the format.
        CheckUnicodeImport(t->unicode, args.out, args.import);
    };
}

Check AddSheet(CLI::App& sub, Args& args) {
    // make_shared<bool>() starts the value as false, which the check relies on when --force is
    // absent.
    const auto force = std::make_shared<bool>();
    AddFont(sub, args);
    AddOut(sub, args, PNG_OUT_HELP);
    sub.add_flag("--force", *force, FORCE_HELP);
    cli::AddMaxPixels(sub, args.max_pixels);
    return [&args, force] { CheckPngName(args.out, *force); };
}

Check AddConvert(CLI::App& sub, Args& args) {
    const auto format = std::make_shared<std::string>();
    AddFont(sub, args);
    AddOut(sub, args, "the file to write; - for standard output");
    sub.add_option("--format", *format, "the format to write (default: from OUT's extension)");
    cli::AddMaxPixels(sub, args.max_pixels);
    // An empty format text means that --format was not given, and OUT's extension then decides.
    return [&args, format] { args.convert.format = ChooseFormat(*format, args.out, nullptr); };
}

Check AddUnbuild(CLI::App& sub, Args& args) {
    AddFont(sub, args);
    AddOut(sub, args, "the glyph source to write (build reads it); - for standard output");
    cli::AddMaxPixels(sub, args.max_pixels);
    return {};
}

// The order of the rows is the order in which Parse registers them, and Parse finds a row again by
// its index. The array has static storage, so the pointer kept in args.subcommand stays valid
// after Parse returns.
const Subcommand SUBCOMMANDS[] = {
    {"info", "Show a font's name, author, metrics and widths", AddInfo, Info},
    {"measure", "Print the size of a text as x,y,z", AddMeasure, Measure},
    {"render", "Draw a text into a new transparent PNG", AddRender, Render},
    {"export", "Write PATH's .png sheet and .dat metrics file", AddExport, Export},
    {"build", "Build a .ift record from a glyph source", AddBuild, Build},
    {"import",
     "Make a font (.ift, .uft, BMFont, GFX or BDF) from a TrueType, OpenType, WOFF, BDF or PCF "
     "font",
     AddImport, Import},
    {"sheet", "Draw a font's 256 glyphs with their codes as a PNG", AddSheet, Sheet},
    {"convert",
     "Write a font in another format (.ift, .uft, BMFont text, XML, binary, JSON, GFX, BDF)",
     AddConvert, Convert},
    {"unbuild", "Write the glyph source of a font whose glyphs are one bit a pixel", AddUnbuild,
     Unbuild},
};

}  // namespace

// Accepts sides from 1 to MAX_CANVAS, both ends included. `given` only picks the exception:
// UsageError for a size the user typed, DataError for one that came from elsewhere.
void CheckCanvas(int32_t w, int32_t h, bool given) {
    if (w >= 1 && h >= 1 && w <= MAX_CANVAS && h <= MAX_CANVAS) return;
    const std::string message = "the canvas must be 1 to " + std::to_string(MAX_CANVAS) +
                                " pixels each way, not " + std::to_string(w) + " by " +
                                std::to_string(h);
    if (given) throw UsageError(message);
    throw cli::DataError(message);
}

std::span<const Subcommand> Subcommands() {
    return SUBCOMMANDS;
}

Args Parse(CLI::App& app, int argc, const char* const* argv) {
    // Makes CLI11 refuse a command line with no subcommand or with more than one, so at most one
    // check runs below.
    app.require_subcommand(1);
    Args args;
    // Keeps the checks, and through them the shared option texts, alive while app.parse writes to
    // those texts. Entry i belongs to row i of SUBCOMMANDS.
    std::vector<std::pair<const CLI::App*, Check>> added;
    for (const Subcommand& row : SUBCOMMANDS) {
        CLI::App* sub = app.add_subcommand(row.name, row.summary);
        added.emplace_back(sub, row.add(*sub, args));
    }
    // Throws on a malformed command line and also for --help, so the checks below see only
    // arguments that CLI11 has accepted.
    app.parse(argc, argv);
    for (std::size_t i = 0; i < added.size(); ++i) {
        // An App converts to true once it has been parsed, so the subcommands that were not used
        // are passed over and their required options and checks do not matter.
        if (!*added[i].first) continue;
        args.subcommand = &SUBCOMMANDS[i];
        // The checks write through references to the local args, so they must run before it is
        // returned. An empty Check is skipped, as calling it would throw.
        if (added[i].second) added[i].second();
    }
    return args;
}

}  // namespace tocklet::font_tool
