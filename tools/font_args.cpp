#include "tocklet/tools/font_args.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "tocklet/font/font.h"
#include "tocklet/font/freetype_import.h"
#include "tocklet/platform/text.h"

namespace tocklet::font_tool {
namespace {

using cli::UsageError;

std::optional<Vector> ParseBox(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto v = cli::ParseInts(text, 3, "--box", "W,H,N");
    return Vector::Create(v[0], v[1], v[2]);
}

// True when `path` ends in ".png" in any case.
bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// A PNG's OUT must end in .png unless forced: a name without it is most often TEXT and OUT given
// the other way round.
void CheckPngName(const std::string& out_path, bool force) {
    if (!cli::IsStdio(out_path) && !HasPngExtension(out_path) && !force) {
        throw UsageError("OUT '" + out_path +
                         "' does not end in .png (use --force to write it anyway)");
    }
}

// render's option texts, before they are checked.
struct RenderTexts {
    std::string align = "left", colour, mode, canvas, at;
};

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
        CheckCanvas(v[0], v[1], true);
        r.canvas_w = v[0];
        r.canvas_h = v[1];
    }
    return r;
}

// The last part of `path`, after its last '/'.
std::string_view LastPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A PATH that names no file: its last part, or what is left of it once its extension goes, is
// empty, "." or "..", so the two files would be hidden ones (".png") or not files at all.
void CheckExportName(const std::string& path) {
    const std::string base = StripExtension(path);
    for (const std::string_view part : {LastPart(path), LastPart(base)}) {
        if (part.empty() || part == "." || part == "..") {
            throw UsageError("PATH '" + path +
                             "' has no file name: export writes PATH.png and PATH.dat beside it");
        }
    }
}

}  // namespace

void CheckCanvas(int32_t w, int32_t h, bool given) {
    if (w >= 1 && h >= 1 && w <= MAX_CANVAS && h <= MAX_CANVAS) return;
    const std::string message = "the canvas must be 1 to " + std::to_string(MAX_CANVAS) +
                                " pixels each way, not " + std::to_string(w) + " by " +
                                std::to_string(h);
    if (given) throw UsageError(message);
    throw cli::DataError(message);
}

Args Parse(CLI::App& app, int argc, const char* const* argv) {
    app.require_subcommand(1);
    Args args;
    std::string box, import_size;
    RenderTexts render;
    UnicodeImportTexts unicode_import;
    bool render_force = false, sheet_force = false, tight = false;
    const char* const font_help =
        "a .ift record, a .uft font, a BMFont .fnt or .xml, 'builtin', or - for standard input";
    const char* const strict_help =
        "exit 1 when the font cannot draw every character of the text (above U+00FF in a .ift "
        "font, without a glyph in a Unicode font)";
    const char* const force_help = "write OUT even when its name does not end in .png";

    auto* info = app.add_subcommand("info", "Show a font's name, author, metrics and widths");
    info->add_option("FONT", args.font, font_help)->required();
    cli::AddMaxPixels(*info, args.max_pixels);

    auto* measure = app.add_subcommand("measure", "Print the size of a text as x,y,z");
    measure->add_option("FONT", args.font, font_help)->required();
    measure->add_option("TEXT", args.text, "the text (UTF-8)")->required();
    measure->add_option("--box", box, "limits W,H,N: width, height, characters (0 = none)");
    measure->add_flag("--strict", args.strict, strict_help);
    cli::AddMaxPixels(*measure, args.max_pixels);

    auto* draw = app.add_subcommand("render", "Draw a text into a new transparent PNG");
    draw->add_option("FONT", args.font, font_help)->required();
    draw->add_option("TEXT", args.text, "the text (UTF-8)")->required();
    draw->add_option("OUT", args.out,
                     "the PNG file to write, ending in .png; - for standard output")
        ->required();
    draw->add_option("--box", box, "limits W,H,N: width, height, characters (0 = none)");
    draw->add_option("--align", render.align, "left, right or center");
    draw->add_option("--colour,--color", render.colour, "override colour AARRGGBB");
    draw->add_option("--mode", render.mode, "blend mode name, e.g. Multiply");
    draw->add_option("--canvas", render.canvas, "image size W,H (default: the text's size)");
    draw->add_option("--at", render.at, "top-left corner of the text X,Y (default 0,0)");
    draw->add_flag("--tight", tight,
                   "make the canvas the measured size, without the last line's descenders");
    draw->add_flag("--strict", args.strict, strict_help);
    draw->add_flag("--force", render_force, force_help);
    cli::AddMaxPixels(*draw, args.max_pixels);

    auto* exp = app.add_subcommand("export", "Write PATH's .png sheet and .dat metrics file");
    exp->add_option("FONT", args.font, font_help)->required();
    exp->add_option("PATH", args.path, "the output path; its extension is replaced")->required();
    cli::AddMaxPixels(*exp, args.max_pixels);

    auto* build = app.add_subcommand("build", "Build a .ift record from a glyph source");
    build
        ->add_option("SOURCE", args.source,
                     "the glyph source (see font_data/mentor.glyphs); - for standard input")
        ->required();
    build->add_option("OUT", args.out, "the .ift file to write; - for standard output")->required();

    auto* import = app.add_subcommand(
        "import",
        "Make a font (.ift, .uft, BMFont, GFX or BDF) from a TrueType, OpenType, WOFF, BDF or PCF "
        "font");
    import
        ->add_option("FONTFILE", args.source, "the font file FreeType reads; - for standard input")
        ->required();
    import->add_option("OUT", args.out,
                       "the font file to write, in --format or the format its extension names "
                       "(.ift by default); - for standard output")
        ->required();
    import
        ->add_option("--size", import_size,
                     "pixels per em, 1 to " + std::to_string(MAX_IMPORT_SIZE) +
                         " (a bitmap font: one of its own sizes)")
        ->required();
    import->add_flag("--mono", args.import.options.mono,
                     "hinted one-bit glyphs instead of coverage as alpha");
    std::optional<std::string> import_name, import_author;
    import->add_option("--name", import_name, "the font's name (default: its family)");
    import->add_option("--author", import_author,
                       "the font's author (default: its copyright notice)");
    AddUnicodeImportOptions(*import, unicode_import);

    auto* sheet = app.add_subcommand("sheet", "Draw a font's 256 glyphs with their codes as a PNG");
    sheet->add_option("FONT", args.font, font_help)->required();
    sheet
        ->add_option("OUT", args.out,
                     "the PNG file to write, ending in .png; - for standard output")
        ->required();
    sheet->add_flag("--force", sheet_force, force_help);
    cli::AddMaxPixels(*sheet, args.max_pixels);

    std::string convert_format;
    auto* convert = app.add_subcommand(
        "convert",
        "Write a font in another format (.ift, .uft, BMFont text, XML, binary, JSON, GFX, BDF)");
    convert->add_option("FONT", args.font, font_help)->required();
    convert->add_option("OUT", args.out, "the file to write; - for standard output")->required();
    convert->add_option("--format", convert_format,
                        "the format to write (default: from OUT's extension)");
    cli::AddMaxPixels(*convert, args.max_pixels);
    auto* unbuild = app.add_subcommand(
        "unbuild", "Write the glyph source of a font whose glyphs are one bit a pixel");
    unbuild->add_option("FONT", args.font, font_help)->required();
    unbuild
        ->add_option("OUT", args.out,
                     "the glyph source to write (build reads it); - for standard output")
        ->required();
    cli::AddMaxPixels(*unbuild, args.max_pixels);

    app.parse(argc, argv);
    if (*info) {
        args.command = Command::Info;
    } else if (*measure) {
        args.command = Command::Measure;
        args.box = ParseBox(box);
    } else if (*draw) {
        args.command = Command::Render;
        CheckPngName(args.out, render_force);
        args.box = ParseBox(box);
        args.render = CheckRender(render);
        args.render.tight = tight;
    } else if (*exp) {
        args.command = Command::Export;
        if (cli::IsStdio(args.path)) {
            throw UsageError(
                "export writes two files, PATH.png and PATH.dat; standard output cannot "
                "take them");
        }
        CheckExportName(args.path);
    } else if (*build) {
        args.command = Command::Build;
    } else if (*import) {
        args.command = Command::Import;
        FontImportOptions& o = args.import.options;
        o.size = cli::ParseInts(import_size, 1, "--size", "PX")[0];
        // Checked here, before the font file is opened, so that a mistyped size costs nothing.
        if (o.size < 1 || o.size > MAX_IMPORT_SIZE) {
            throw UsageError("--size must be from 1 to " + std::to_string(MAX_IMPORT_SIZE) +
                             " pixels, not " + std::to_string(o.size));
        }
        if (import_name) o.name = Utf8ToText(*import_name);
        if (import_author) o.author = Utf8ToText(*import_author);
        CheckUnicodeImport(unicode_import, args.out, args.import);
    } else if (*convert) {
        args.command = Command::Convert;
        args.convert.format = ChooseFormat(convert_format, args.out, nullptr);
    } else if (*unbuild) {
        args.command = Command::Unbuild;
    } else {
        args.command = Command::Sheet;
        CheckPngName(args.out, sheet_force);
    }
    return args;
}

}  // namespace tocklet::font_tool
