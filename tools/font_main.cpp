// tocklet-font: inspect, measure, render, export and build bitmap fonts from the command line.
//
//   tocklet-font info FONT
//   tocklet-font measure FONT TEXT [--box W,H,N]
//   tocklet-font render FONT TEXT OUT.png [--box W,H,N] [--align left|right|center]
//                [--colour AARRGGBB] [--mode NAME] [--canvas W,H] [--at X,Y]
//   tocklet-font export FONT PATH
//   tocklet-font build SOURCE OUT.ift
//
// FONT is a .ift record or the word "builtin"; every other argument naming a file is a file path,
// even one that starts like the "res:" scheme. Every failure is one line on standard error and
// exit status 1; output files are written whole or not at all.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tocklet/codec/png.h"
#include "tocklet/colour/blend.h"
#include "tocklet/colour/blend_modes.h"
#include "tocklet/font/font.h"
#include "tocklet/font/glyph_source.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/platform/stream.h"
#include "tocklet/platform/text.h"

namespace tocklet {
namespace {

// A failure to report on one line.
class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The largest canvas render makes, to refuse a mistyped size before allocating gigabytes.
constexpr int MAX_CANVAS = 16384;

std::string Narrow(std::u16string_view text) {
    return TextToUtf8(text);
}

// The stream URL of a file path: relative paths get "./" so that OpenStream never takes a file
// named like "res:name" for a built-in resource.
std::string FileUrl(const std::string& path) {
    return path.starts_with('/') ? path : "./" + path;
}

std::shared_ptr<Font> LoadFont(const std::string& which) {
    std::shared_ptr<Font> font;
    const std::string url = which == "builtin" ? std::string(BUILTIN_FONT_URL) : FileUrl(which);
    if (which == "builtin") RegisterBuiltinFont();
    try {
        font = ReadFontFile(url);
    } catch (const std::exception& e) {
        throw ToolError(which + ": " + e.what());
    }
    if (!font) throw ToolError(which + ": cannot open the font file");
    return font;
}

// Parses exactly `count` comma-separated whole numbers.
std::vector<int32_t> ParseInts(const std::string& text, std::size_t count, const char* option,
                               const char* shape) {
    std::vector<int32_t> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t v = 0;
        const char* first = part.data();
        const char* last = part.data() + part.size();
        if (first != last && *first == '+') ++first;
        const auto [ptr, ec] = std::from_chars(first, last, v);
        if (part.empty() || ec != std::errc() || ptr != last) break;
        values.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count ||
        std::count(text.begin(), text.end(), ',') + 1 != static_cast<std::ptrdiff_t>(count)) {
        throw ToolError(std::string(option) + " needs " + shape + " (whole numbers), not '" + text +
                        "'");
    }
    return values;
}

std::optional<Vector> ParseBox(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto v = ParseInts(text, 3, "--box", "W,H,N");
    return Vector::Create(v[0], v[1], v[2]);
}

// Writes `bytes` to `path` whole or not at all (the platform's file writer).
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FileWriter writer;
    std::shared_ptr<Stream> file;
    try {
        file = writer.Add(FileUrl(path));
    } catch (const FileWriteError& e) {
        throw ToolError(path + ": cannot create the file: " + e.reason());
    }
    try {
        file->WriteExact(bytes.data(), bytes.size());
        writer.Commit();
    } catch (const FileWriteError& e) {
        throw ToolError(path + ": cannot write the file: " + e.reason());
    }
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ToolError(path + ": cannot open the file");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ToolError(path + ": cannot read the file");
    return text;
}

void Info(const std::string& which) {
    const std::shared_ptr<Font> font = LoadFont(which);
    std::ostringstream out;
    out << "name      " << Narrow(font->name) << "\n";
    out << "author    " << Narrow(font->author) << "\n";
    out << "cell      " << font->image->FrameWidth() << " x " << font->image->FrameHeight()
        << " pixels (sheet " << 16 * font->image->FrameWidth() << " x "
        << 16 * font->image->FrameHeight() << ")\n";
    out << "charh     " << font->charh << "\n";
    out << "maxw      " << font->maxw << "\n";
    out << "base      " << font->base << "\n";
    out << "top       " << font->top << "\n";
    out << "hspacing  " << font->hspacing << "\n";
    out << "vspacing  " << font->vspacing << "\n";
    out << "height    " << font->height() << " (charh + vspacing)\n";
    out << "widths    by code, 16 per row:\n";
    for (int row = 0; row < 16; ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "  %3d-%3d ", row * 16, row * 16 + 15);
        out << label;
        for (int col = 0; col < 16; ++col) {
            char cell[16];
            std::snprintf(cell, sizeof cell, " %3d", font->charw[row * 16 + col]);
            out << cell;
        }
        out << "\n";
    }
    std::cout << out.str();
}

void Measure(const std::string& which, const std::string& text, const std::string& box) {
    const std::optional<Vector> limits = ParseBox(box);
    const std::shared_ptr<Font> font = LoadFont(which);
    std::cout << Narrow(font->Size(Utf8ToText(text), limits).ToString()) << "\n";
}

struct RenderOptions {
    std::string box, align = "left", colour, mode, canvas, at;
};

void Render(const std::string& which, const std::string& text, const std::string& out_path,
            const RenderOptions& o) {
    const std::optional<Vector> box = ParseBox(o.box);
    int32_t align = Font::LALIGN;
    if (o.align == "right") {
        align = Font::RALIGN;
    } else if (o.align == "center" || o.align == "centre") {
        align = Font::CENTER;
    } else if (o.align != "left") {
        throw ToolError("--align must be left, right or center, not '" + o.align + "'");
    }
    std::optional<uint32_t> colour;
    if (!o.colour.empty()) {
        uint32_t v = 0;
        const auto [ptr, ec] =
            std::from_chars(o.colour.data(), o.colour.data() + o.colour.size(), v, 16);
        if (o.colour.size() != 8 || ec != std::errc() || ptr != o.colour.data() + o.colour.size()) {
            throw ToolError("--colour needs AARRGGBB (eight hex digits), not '" + o.colour + "'");
        }
        colour = v;
    }
    const BlendMode* mode = nullptr;
    if (!o.mode.empty()) {
        mode = FindBlendMode(o.mode);
        if (!mode) throw ToolError("--mode: unknown blend mode '" + o.mode + "'");
    }
    int32_t at_x = 0, at_y = 0;
    if (!o.at.empty()) {
        const auto v = ParseInts(o.at, 2, "--at", "X,Y");
        at_x = v[0];
        at_y = v[1];
    }
    std::optional<std::vector<int32_t>> canvas;
    if (!o.canvas.empty()) canvas = ParseInts(o.canvas, 2, "--canvas", "W,H");

    const std::shared_ptr<Font> font = LoadFont(which);
    const std::u16string chars = Utf8ToText(text);
    const Vector size = font->Size(chars, box);
    const int32_t w = canvas ? (*canvas)[0] : std::max(size.x, 1);
    const int32_t h = canvas ? (*canvas)[1] : std::max(size.y, 1);
    if (w < 1 || h < 1 || w > MAX_CANVAS || h > MAX_CANVAS) {
        throw ToolError("the canvas must be 1 to " + std::to_string(MAX_CANVAS) +
                        " pixels each way, not " + std::to_string(w) + " by " + std::to_string(h));
    }
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    if (colour) font->setpixcolor(*colour);
    if (mode) SetBlendFunction(mode->function, -1);
    font->Draw(chars, at_x, at_y, align, box, 1, 1, pixels);

    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, pixels, 9)) throw ToolError(out_path + ": cannot encode the image");
    WriteWholeFile(out_path, png->data());
}

// Export writes both files or neither: a sheet that cannot be written fails the export too.
void Export(const std::string& which, const std::string& path) {
    const std::shared_ptr<Font> font = LoadFont(which);
    ExportFontFiles(*font, Utf8ToText(FileUrl(path)));
}

void Build(const std::string& source_path, const std::string& out_path) {
    const std::string source = ReadWholeFile(source_path);
    std::vector<uint8_t> record;
    try {
        record = BuildFontRecord(source);
    } catch (const GlyphSourceError& e) {
        throw ToolError(source_path + ": " + e.what());
    }
    WriteWholeFile(out_path, record);
}

int Main(int argc, char** argv) {
    CLI::App app{"Inspect, measure, render, export and build bitmap fonts.", "tocklet-font"};
    app.require_subcommand(1);
    std::string font, text, out, path, source, box;
    RenderOptions render;

    auto* info = app.add_subcommand("info", "Show a font's name, author, metrics and widths");
    info->add_option("FONT", font, "a .ift record or 'builtin'")->required();

    auto* measure = app.add_subcommand("measure", "Print the size of a text as x,y,z");
    measure->add_option("FONT", font, "a .ift record or 'builtin'")->required();
    measure->add_option("TEXT", text, "the text (UTF-8)")->required();
    measure->add_option("--box", box, "limits W,H,N: width, height, characters (0 = none)");

    auto* draw = app.add_subcommand("render", "Draw a text into a new transparent PNG");
    draw->add_option("FONT", font, "a .ift record or 'builtin'")->required();
    draw->add_option("TEXT", text, "the text (UTF-8)")->required();
    draw->add_option("OUT", out, "the PNG file to write")->required();
    draw->add_option("--box", render.box, "limits W,H,N: width, height, characters (0 = none)");
    draw->add_option("--align", render.align, "left, right or center");
    draw->add_option("--colour,--color", render.colour, "override colour AARRGGBB");
    draw->add_option("--mode", render.mode, "blend mode name, e.g. Multiply");
    draw->add_option("--canvas", render.canvas, "image size W,H (default: the text's size)");
    draw->add_option("--at", render.at, "top-left corner of the text X,Y (default 0,0)");

    auto* exp = app.add_subcommand("export", "Write PATH's .png sheet and .dat metrics file");
    exp->add_option("FONT", font, "a .ift record or 'builtin'")->required();
    exp->add_option("PATH", path, "the output path; its extension is replaced")->required();

    auto* build = app.add_subcommand("build", "Build a .ift record from a glyph source");
    build->add_option("SOURCE", source, "the glyph source (see font_data/mentor.glyphs)")
        ->required();
    build->add_option("OUT", out, "the .ift file to write")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::cerr << "tocklet-font: " << e.what() << " (see tocklet-font --help)\n";
        return 1;
    }

    try {
        if (*info) Info(font);
        if (*measure) Measure(font, text, box);
        if (*draw) Render(font, text, out, render);
        if (*exp) Export(font, path);
        if (*build) Build(source, out);
    } catch (const std::exception& e) {
        std::cerr << "tocklet-font: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    return tocklet::Main(argc, argv);
}
