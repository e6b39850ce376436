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
#include "tocklet/tools/font_args.h"

namespace tocklet {
namespace {

using cli::DataError;
using cli::FileUrl;
using cli::UsageError;

std::string Narrow(std::u16string_view text) {
    return TextToUtf8(text);
}

// The largest glyph source build reads. A full one (256 cells of the largest 64 by 64 cell, with
// their header lines) is about 1 MiB; the margin leaves room for comments, while a mistaken
// argument such as /dev/zero is refused instead of read until memory runs out.
constexpr std::size_t MAX_GLYPH_SOURCE = 16 << 20;

// Reads FONT, refusing a glyph sheet over `max_pixels` before it is decoded. A record refused for
// an image says why after the font reader's own message.
std::shared_ptr<Font> LoadFont(const std::string& which, uint64_t max_pixels) {
    std::shared_ptr<Stream> stream;
    if (which == "builtin") {
        RegisterBuiltinFont();
        stream = OpenStream(BUILTIN_FONT_URL, StreamMode::Read);
    } else {
        stream = cli::OpenInput(which);
    }
    std::shared_ptr<Font> font;
    const std::string name = cli::IsStdio(which) ? "standard input" : which;
    try {
        font = Font::Read(stream, max_pixels);
    } catch (const FontReadError& e) {
        const std::string reason = e.reason();
        throw DataError(name + ": " + e.what() + (reason.empty() ? "" : " (" + reason + ")"));
    } catch (const std::exception& e) {
        throw DataError(name + ": " + e.what());
    }
    stream->Close();
    return font;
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

void Info(const font_tool::Args& args) {
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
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

void Measure(const font_tool::Args& args) {
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    std::cout << Narrow(font->Size(Utf8ToText(args.text), args.box).ToString()) << "\n";
}

void Render(const font_tool::Args& args) {
    const font_tool::RenderSettings& o = args.render;
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    const std::u16string chars = Utf8ToText(args.text);
    const Vector size = font->Size(chars, args.box);
    const int32_t w = o.canvas_w ? *o.canvas_w : std::max(size.x, 1);
    const int32_t h = o.canvas_h ? *o.canvas_h : std::max(size.y, 1);
    font_tool::CheckCanvas(w, h, false);
    cli::CheckPixels("the canvas", w, h, args.max_pixels);
    auto pixels = PixelBuffer::Create(w, h, PixelFormat::RGBA32, 4);
    if (o.colour) font->setpixcolor(*o.colour);
    if (o.mode) SetBlendFunction(o.mode->function, -1);
    font->Draw(chars, o.at_x, o.at_y, o.align, args.box, 1, 1, pixels);

    auto png = std::make_shared<MemoryStream>();
    if (!WritePNG(png, pixels, 9)) throw DataError("cannot encode the image");
    if (cli::IsStdio(args.out)) {
        cli::WriteStdout(png->data());
    } else {
        WriteWholeFile(args.out, png->data());
    }
}

// Export writes both files or neither: a sheet that cannot be written fails the export too.
// PATH is the system's bytes and is used as it is, whether or not it is UTF-8.
void Export(const font_tool::Args& args) {
    const std::shared_ptr<Font> font = LoadFont(args.font, args.max_pixels);
    ExportFontFiles(*font, std::string_view(FileUrl(args.path)));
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

int Main(const font_tool::Args& args) {
    switch (args.command) {
        case font_tool::Command::Info:
            Info(args);
            break;
        case font_tool::Command::Measure:
            Measure(args);
            break;
        case font_tool::Command::Render:
            Render(args);
            break;
        case font_tool::Command::Export:
            Export(args);
            break;
        case font_tool::Command::Build:
            Build(args.source, args.out);
            break;
    }
    return 0;
}

}  // namespace
}  // namespace tocklet

int main(int argc, char** argv) {
    CLI::App app{"Inspect, measure, render, export and build bitmap fonts."};
    tocklet::cli::Configure(app, "tocklet-font");
    return tocklet::cli::Run(
        app, [&] { return tocklet::Main(tocklet::font_tool::Parse(app, argc, argv)); });
}
