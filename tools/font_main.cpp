// tocklet-font: inspect, measure, render, export and build bitmap fonts from the command line.
//
//   tocklet-font info FONT
//   tocklet-font measure FONT TEXT [--box W,H,N]
//   tocklet-font render FONT TEXT OUT.png [--box W,H,N] [--align left|right|center]
//                [--colour AARRGGBB] [--mode NAME] [--canvas W,H] [--at X,Y] [--force]
//   tocklet-font export FONT PATH
//   tocklet-font build SOURCE OUT.ift
//
// FONT is a .ift record, the word "builtin" or "-" for standard input; every other argument
// naming a file is a file path, even one that starts like the "res:" scheme. render's OUT must end
// in .png (unless --force); it and build's OUT may be "-" for standard output, build's SOURCE
// "-" for standard input. Every failure is one line on standard error: exit status 2 for bad
// usage, 1 for a file or data error; output files are written whole or not at all.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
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
#include "tocklet/tools/cli.h"

namespace tocklet {
namespace {

using cli::DataError;
using cli::FileUrl;
using cli::UsageError;

// The largest canvas render makes, to refuse a mistyped size before allocating gigabytes.
constexpr int MAX_CANVAS = 16384;

std::string Narrow(std::u16string_view text) {
    return TextToUtf8(text);
}

// The largest glyph source build reads. A full one (256 cells of the largest 64 by 64 cell, with
// their header lines) is about 1 MiB; the margin leaves room for comments, while a mistaken
// argument such as /dev/zero is refused instead of read until memory runs out.
constexpr std::size_t MAX_GLYPH_SOURCE = 16 << 20;

std::shared_ptr<Font> LoadFont(const std::string& which) {
    std::shared_ptr<Stream> stream;
    if (which == "builtin") {
        RegisterBuiltinFont();
        stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
    } else {
        stream = cli::OpenInput(which);
    }
    std::shared_ptr<Font> font;
    try {
        font = Font::Read(stream);
    } catch (const std::exception& e) {
        throw DataError((cli::IsStdio(which) ? "standard input" : which) + ": " + e.what());
    }
    stream->Close();
    return font;
}

std::optional<Vector> ParseBox(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto v = cli::ParseInts(text, 3, "--box", "W,H,N");
    return Vector::Create(v[0], v[1], v[2]);
}

// Writes `bytes` to `path` whole or not at all (the platform's file writer).
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    try {
        WriteFileWhole(FileUrl(path), bytes);
    } catch (const FileWriteError& e) {
        throw cli::FileError("write", path, e.error_number());
    }
}

// The whole of a glyph source, which must be text: a NUL byte means a binary file was given.
std::string ReadTextFile(const std::string& path) {
    const std::vector<uint8_t> bytes = cli::ReadInput(path, MAX_GLYPH_SOURCE);
    const auto nul = std::find(bytes.begin(), bytes.end(), 0);
    if (nul != bytes.end()) {
        throw DataError((cli::IsStdio(path) ? "standard input" : path) +
                        " is not a text file (a NUL byte at offset " +
                        std::to_string(nul - bytes.begin()) + ")");
    }
    return {bytes.begin(), bytes.end()};
}

void Info(const std::string& which) {
    const std::shared_ptr<Font> font = LoadFont(which);
    std::ostringstream out;
    // The name and author come from the file: a terminal must not obey what they say.
    out << "name      " << cli::Escape(Narrow(font->name)) << "\n";
    out << "author    " << cli::Escape(Narrow(font->author)) << "\n";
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
    bool force = false;
};

// True when `path` ends in ".png" in any case.
bool HasPngExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// A canvas size given with --canvas is a usage error when out of range; one measured from the
// text is the text's fault.
void CheckCanvas(int32_t w, int32_t h, bool given) {
    if (w >= 1 && h >= 1 && w <= MAX_CANVAS && h <= MAX_CANVAS) return;
    const std::string message = "the canvas must be 1 to " + std::to_string(MAX_CANVAS) +
                                " pixels each way, not " + std::to_string(w) + " by " +
                                std::to_string(h);
    if (given) throw UsageError(message);
    throw DataError(message);
}

void Render(const std::string& which, const std::string& text, const std::string& out_path,
            const RenderOptions& o) {
    // A name without .png is most often TEXT and OUT given the other way round.
    if (!cli::IsStdio(out_path) && !HasPngExtension(out_path) && !o.force) {
        throw UsageError("OUT '" + out_path +
                         "' does not end in .png (use --force to write it anyway)");
    }
    const std::optional<Vector> box = ParseBox(o.box);
    int32_t align = Font::LALIGN;
    if (o.align == "right") {
        align = Font::RALIGN;
    } else if (o.align == "center" || o.align == "centre") {
        align = Font::CENTER;
    } else if (o.align != "left") {
        throw UsageError("--align must be left, right or center, not '" + o.align + "'");
    }
    std::optional<uint32_t> colour;
    if (!o.colour.empty()) {
        uint32_t v = 0;
        const auto [ptr, ec] =
            std::from_chars(o.colour.data(), o.colour.data() + o.colour.size(), v, 16);
        if (o.colour.size() != 8 || ec != std::errc() || ptr != o.colour.data() + o.colour.size()) {
            throw UsageError("--colour needs AARRGGBB (eight hex digits), not '" + o.colour + "'");
        }
        colour = v;
    }
    const BlendMode* mode = nullptr;
    if (!o.mode.empty()) {
        mode = FindBlendMode(o.mode);
        if (!mode) throw UsageError("--mode: unknown blend mode '" + o.mode + "'");
    }
    int32_t at_x = 0, at_y = 0;
    if (!o.at.empty()) {
        const auto v = cli::ParseInts(o.at, 2, "--at", "X,Y");
        at_x = v[0];
        at_y = v[1];
    }
    std::optional<std::vector<int32_t>> canvas;
    if (!o.canvas.empty()) {
        canvas = cli::ParseInts(o.canvas, 2, "--canvas", "W,H");
        CheckCanvas((*canvas)[0], (*canvas)[1], true);
    }

    const std::shared_ptr<Font> font = LoadFont(which);
    const std::u16string chars = Utf8ToText(text);
    const Vector size = font->Size(chars, box);
    const int32_t w = canvas ? (*canvas)[0] : std::max(size.x, 1);
    const int32_t h = canvas ? (*canvas)[1] : std::max(size.y, 1);
    CheckCanvas(w, h, false);
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    if (colour) font->setpixcolor(*colour);
    if (mode) SetBlendFunction(mode->function, -1);
    font->Draw(chars, at_x, at_y, align, box, 1, 1, pixels);

    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, pixels, 9)) throw DataError("cannot encode the image");
    if (cli::IsStdio(out_path)) {
        cli::WriteStdout(png->data());
    } else {
        WriteWholeFile(out_path, png->data());
    }
}

// Export writes both files or neither: a sheet that cannot be written fails the export too.
void Export(const std::string& which, const std::string& path) {
    if (cli::IsStdio(path)) {
        throw UsageError(
            "export writes two files, PATH.png and PATH.dat; standard output cannot "
            "take them");
    }
    const std::shared_ptr<Font> font = LoadFont(which);
    ExportFontFiles(*font, Utf8ToText(FileUrl(path)));
}

void Build(const std::string& source_path, const std::string& out_path) {
    const std::string source = ReadTextFile(source_path);
    std::vector<uint8_t> record;
    try {
        record = BuildFontRecord(source);
    } catch (const GlyphSourceError& e) {
        throw DataError((cli::IsStdio(source_path) ? "standard input" : source_path) + ": " +
                        e.what());
    }
    if (cli::IsStdio(out_path)) {
        cli::WriteStdout(record);
    } else {
        WriteWholeFile(out_path, record);
    }
}

int Main(CLI::App& app, int argc, char** argv) {
    app.require_subcommand(1);
    std::string font, text, out, path, source, box;
    RenderOptions render;
    const char* const font_help = "a .ift record, 'builtin', or - for standard input";

    auto* info = app.add_subcommand("info", "Show a font's name, author, metrics and widths");
    info->add_option("FONT", font, font_help)->required();

    auto* measure = app.add_subcommand("measure", "Print the size of a text as x,y,z");
    measure->add_option("FONT", font, font_help)->required();
    measure->add_option("TEXT", text, "the text (UTF-8)")->required();
    measure->add_option("--box", box, "limits W,H,N: width, height, characters (0 = none)");

    auto* draw = app.add_subcommand("render", "Draw a text into a new transparent PNG");
    draw->add_option("FONT", font, font_help)->required();
    draw->add_option("TEXT", text, "the text (UTF-8)")->required();
    draw->add_option("OUT", out, "the PNG file to write, ending in .png; - for standard output")
        ->required();
    draw->add_option("--box", render.box, "limits W,H,N: width, height, characters (0 = none)");
    draw->add_option("--align", render.align, "left, right or center");
    draw->add_option("--colour,--color", render.colour, "override colour AARRGGBB");
    draw->add_option("--mode", render.mode, "blend mode name, e.g. Multiply");
    draw->add_option("--canvas", render.canvas, "image size W,H (default: the text's size)");
    draw->add_option("--at", render.at, "top-left corner of the text X,Y (default 0,0)");
    draw->add_flag("--force", render.force, "write OUT even when its name does not end in .png");

    auto* exp = app.add_subcommand("export", "Write PATH's .png sheet and .dat metrics file");
    exp->add_option("FONT", font, font_help)->required();
    exp->add_option("PATH", path, "the output path; its extension is replaced")->required();

    auto* build = app.add_subcommand("build", "Build a .ift record from a glyph source");
    build
        ->add_option("SOURCE", source,
                     "the glyph source (see font_data/mentor.glyphs); - for standard input")
        ->required();
    build->add_option("OUT", out, "the .ift file to write; - for standard output")->required();

    app.parse(argc, argv);
    if (*info) Info(font);
    if (*measure) Measure(font, text, box);
    if (*draw) Render(font, text, out, render);
    if (*exp) Export(font, path);
    if (*build) Build(source, out);
    return 0;
}

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    CLI::App app{"Inspect, measure, render, export and build bitmap fonts."};
    tocklet::cli::Configure(app, "tocklet-font");
    return tocklet::cli::Run(app, [&] { return tocklet::Main(app, argc, argv); });
}
