// tocklet-blend gallery: one picture of every blend mode applied to SOURCE over DEST, a cell per
// mode in the table's order, each cell exactly the pairwise blend's result, its mode's name
// written under it in the built-in font.
#include <algorithm>
#include <string>
#include <vector>

#include "tocklet/colour/blend_modes.h"
#include "tocklet/colour/compose.h"
#include "tocklet/font/font.h"
#include "tocklet/font_data/builtin.h"
#include "tocklet/platform/text.h"
#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/blend_compose.h"
#include "tocklet/tools/blend_images.h"
#include "tocklet/tools/cli.h"

namespace tocklet::blend_tool {

namespace {

using cli::DataError;
using cli::UsageError;

// The sheet's layout: cells in rows of `columns`, each PAD pixels of ground around its image and
// its label, the image centred in the cell's width, the label centred under it.
constexpr int PAD = 4;
constexpr uint32_t GROUND = 0xFFFFFFFFu, LABEL = 0xFF202020u;

// The command line's values, range-checked by ParseGallery before Gallery sees them. `max_pixels`
// bounds each input and the finished sheet separately, not their sum.
struct GalleryArgs {
    std::string source_path, dest_path, out_path;
    int cell = 0;  // --cell: the longer side the inputs are scaled to; 0 = as they are
    int columns = 12;
    bool engine = false;
    int level = DEFAULT_PNG_LEVEL;
    uint64_t max_pixels = cli::DEFAULT_MAX_PIXELS;
};

// Binds the options to the local `args`, so parsing has to finish in here, before it is returned;
// values out of range leave as UsageError.
GalleryArgs ParseGallery(CLI::App& app, int argc, const char* const* argv) {
    GalleryArgs args;
    app.add_option("SOURCE", args.source_path, "Image applied on top; - reads standard input");
    app.add_option("DEST", args.dest_path, "Image underneath, of SOURCE's size");
    app.add_option("OUT", args.out_path,
                   "File to write (PNG, or JPEG or WebP by its extension); - writes a PNG to "
                   "standard output");
    CLI::Option* cell =
        app.add_option("--cell", args.cell,
                       "N: scale both images to N pixels on the longer side first (nearest "
                       "neighbour)");
    app.add_option("--columns", args.columns, "Cells in a row of the sheet")->capture_default_str();
    app.add_flag("--engine", args.engine,
                 "Blend every pixel with the engine (BlendPixel) instead of compositing layers");
    app.add_option("--level", args.level, "PNG compression level 0..9 of OUT")
        ->capture_default_str();
    cli::AddMaxPixels(app, args.max_pixels);
    app.parse(argc, argv);
    // None of the three paths is marked as required. They fill in order, so an empty OUT means at
    // least one is missing: "gallery a.png b.png" ends here.
    if (args.out_path.empty()) {
        throw UsageError("usage: tocklet-blend gallery SOURCE DEST OUT [--cell N] [--columns N]");
    }
    // The count tells an explicit "--cell 0", which is refused, from no --cell at all, which
    // leaves the 0 that means unscaled.
    if (cell->count() > 0 && (args.cell < 1 || args.cell > 4096)) {
        throw UsageError("--cell must be 1 to 4096, not " + std::to_string(args.cell));
    }
    // Gallery divides by `columns` and takes remainders by it, so 0 must not get past this point.
    if (args.columns < 1 || args.columns > 1000) {
        throw UsageError("--columns must be 1 to 1000, not " + std::to_string(args.columns));
    }
    if (args.level < 0 || args.level > 9) {
        throw UsageError("--level must be 0 to 9, not " + std::to_string(args.level));
    }
    // Standard input is one stream and can supply only one of the two images.
    if (cli::IsStdio(args.source_path) && cli::IsStdio(args.dest_path)) {
        throw UsageError("SOURCE and DEST cannot both be - (standard input)");
    }
    return args;
}

// `image` scaled to width × height by nearest neighbour: pixel (x, y) is the source's
// (x × W / width, y × H / height), truncated.
std::shared_ptr<PixelBuffer> Scaled(const PixelBuffer& image, int width, int height) {
    auto out = PixelBuffer::Create(width, height, image.format());
    for (int y = 0; y < height; ++y) {
        // Widened to 64 bits before multiplying, so the product cannot overflow an int. As y is at
        // most height - 1, the result stays below the image's height: 10 rows scaled to 3 take
        // rows 0, 3 and 6.
        const int sy = static_cast<int>(int64_t{y} * image.height() / height);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(int64_t{x} * image.width() / width);
            out->SetPixel(x, y, image.GetPixel(sx, sy));
        }
    }
    return out;
}

int Gallery(const GalleryArgs& args) {
    InputImage source_image = OpenAnyImage(args.source_path, args.max_pixels);
    InputImage dest_image = OpenAnyImage(args.dest_path, args.max_pixels);
    const PNGHeader &s = source_image.header, &d = dest_image.header;
    if (s.width != d.width || s.height != d.height) {
        throw UsageError("the images differ in size: " + args.source_path + " is " +
                         std::to_string(s.width) + " \u00d7 " + std::to_string(s.height) + ", " +
                         args.dest_path + " is " + std::to_string(d.width) + " \u00d7 " +
                         std::to_string(d.height));
    }
    // Reached only when the headers agree in size, so a mismatch costs no decoding.
    std::shared_ptr<PixelBuffer> source = DecodeImage(source_image, {0, 0, s.width, s.height});
    std::shared_ptr<PixelBuffer> dest = DecodeImage(dest_image, {0, 0, d.width, d.height});
    // The longer side becomes exactly `cell`, enlarging small images too, and the other is
    // truncated: 300 × 200 with --cell 64 gives 64 × 42. A very thin image would truncate to 0
    // (1000 × 3 gives 3 × 64 / 1000), hence the minimum of 1. Both images are sampled at the same
    // coordinates, so each blended pair is a pair of the originals.
    if (args.cell > 0) {
        const int longer = std::max(d.width, d.height);
        const int width = std::max<int>(1, static_cast<int>(int64_t{d.width} * args.cell / longer));
        const int height =
            std::max<int>(1, static_cast<int>(int64_t{d.height} * args.cell / longer));
        source = Scaled(*source, width, height);
        dest = Scaled(*dest, width, height);
    }
    dest = dest->Convert(PixelFormat::RGBA32);
    const int w = dest->width(), h = dest->height();

    RegisterBuiltinFont();
    const std::shared_ptr<Font> font = Font::Read(OpenStream(BUILTIN_FONT_URL, StreamMode::Read));
    font->setpixcolor(LABEL);
    const auto modes = BlendModes();
    // The widest name counts towards the width of every cell, so a label longer than a small image
    // does not run into its neighbour.
    int label_w = 0;
    for (const BlendMode& mode : modes)
        label_w = std::max(label_w, font->Size(Utf8ToText(mode.name), std::nullopt).x);
    const int64_t cell_w = std::max(w, label_w) + 2 * PAD;
    // Three PADs: above the image, between image and label, and below the label. The offsets used
    // for drawing below must agree with this.
    const int64_t cell_h = h + font->charh + 3 * PAD;
    // Rounded up, so a part-filled last row gets its space: 30 modes in 12 columns give (30 + 11)
    // / 12 = 3 rows. Cells left over stay plain ground.
    const int64_t rows = (static_cast<int64_t>(modes.size()) + args.columns - 1) / args.columns;
    const int64_t sheet_w = cell_w * args.columns, sheet_h = cell_h * rows;
    // Compared while still 64 bits wide, ahead of the casts to int that create the sheet.
    if (sheet_w > PNG_MAX_WIDTH || sheet_h > PNG_MAX_HEIGHT) {
        throw DataError("the gallery would be " + std::to_string(sheet_w) + " \u00d7 " +
                        std::to_string(sheet_h) + " pixels, over the limit of " +
                        std::to_string(PNG_MAX_WIDTH) + " \u00d7 " +
                        std::to_string(PNG_MAX_HEIGHT) + " (--cell N makes the cells smaller)");
    }
    cli::CheckPixels("the gallery", sheet_w, sheet_h, args.max_pixels);
    auto sheet = PixelBuffer::Create(static_cast<int>(sheet_w), static_cast<int>(sheet_h),
                                     PixelFormat::RGBA32);
    // One sheet-wide row of ground paints the whole sheet, then serves as the copy buffer for the
    // cells' rows. The painting has to come first, since those copies overwrite it.
    std::vector<uint32_t> row(static_cast<std::size_t>(sheet_w), GROUND);
    for (int y = 0; y < sheet_h; ++y)
        sheet->SetRow(0, y, static_cast<int>(sheet_w), row.data());

    // The layer and options are shared by all the cells; only the mode changes from one to the
    // next.
    ComposeLayer layer;
    layer.pixels = source;
    ComposeOptions options;
    options.engine = args.engine;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        // The cell: DEST with SOURCE blended over it by the mode, as the pairwise tool blends.
        auto cell = dest->Convert(PixelFormat::RGBA32);
        layer.mode = modes[i].function;
        // Composites into `cell` itself, so `dest` stays as it was for the next mode; blending
        // into one shared buffer would pile the modes on top of each other.
        ComposeLayers(*cell, {&layer, 1}, options);
        // Cells fill from left to right, then downwards: with 12 columns, i = 14 lands in column 2
        // of row 1, both counted from 0.
        const int left = static_cast<int>((static_cast<int64_t>(i) % args.columns) * cell_w);
        const int top = static_cast<int>((static_cast<int64_t>(i) / args.columns) * cell_h);
        // Half of the spare width goes on the left: a 64 pixel image in a 98 pixel cell starts 17
        // pixels in.
        const int image_x = left + static_cast<int>((cell_w - w) / 2);
        for (int y = 0; y < h; ++y) {
            cell->GetRow(0, y, w, row.data());
            sheet->SetRow(image_x, top + PAD + y, w, row.data());
        }
        const std::u16string name = Utf8ToText(modes[i].name);
        const int name_w = font->Size(name, std::nullopt).x;
        font->Draw(name, left + static_cast<int>((cell_w - name_w) / 2), top + 2 * PAD + h,
                   Font::LALIGN, std::nullopt, 1, 1, sheet);
    }
    ImageWriteOptions output;
    // Standard output has no extension to go by and gets PNG, as does a path whose extension names
    // no known format.
    output.format = cli::IsStdio(args.out_path)
                        ? ImageFormat::PNG
                        : ImageFormatOfPath(args.out_path).value_or(ImageFormat::PNG);
    output.png_level = args.level;
    SaveAnyImage(args.out_path, sheet, output);
    return 0;
}

}  // namespace

int GalleryMain(int argc, const char* const* argv) {
    CLI::App app{
        "Lays SOURCE over DEST with every blend mode and saves the results as one picture, a "
        "cell per mode in the order of --list, each named under it."};
    cli::Configure(app, "tocklet-blend gallery");
    // Parsing happens inside the callback, so what ParseGallery throws passes through cli::Run
    // just as Gallery's errors do.
    return cli::Run(app, [&] { return Gallery(ParseGallery(app, argc, argv)); });
}

}  // namespace tocklet::blend_tool
