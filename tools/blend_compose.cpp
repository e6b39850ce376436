// tocklet-blend compose: a whole stack of layers onto DEST in one run, with the bytes of running
// the pairwise blend once per layer, bottom to top.
#include "tocklet/tools/blend_compose.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tocklet/colour/compose.h"
#include "tocklet/tools/blend_images.h"
#include "tocklet/tools/compose_args.h"

namespace tocklet::blend_tool {

namespace {

using cli::UsageError;

// A layers file is text of a few lines; anything larger is not one.
constexpr std::size_t MAX_LAYERS_FILE_BYTES = 1 << 20;

// The layers of the file at `path`, their paths taken relative to its folder.
std::vector<LayerArgs> ReadLayersFile(const std::string& path) {
    const std::vector<uint8_t> bytes = cli::ReadInput(path, MAX_LAYERS_FILE_BYTES);
    const std::filesystem::path folder =
        cli::IsStdio(path) ? std::filesystem::path() : std::filesystem::path(path).parent_path();
    const auto resolve = [&](std::string& file) {
        if (!file.empty() && !cli::IsStdio(file) && std::filesystem::path(file).is_relative())
            file = (folder / file).string();
    };
    std::vector<LayerArgs> layers;
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        const std::string where = (cli::IsStdio(path) ? std::string("standard input") : path) +
                                  " line " + std::to_string(++number);
        std::vector<std::string> words = SplitLayerLine(line, where);
        if (words.empty()) continue;
        LayerArgs layer = ParseLayer(std::move(words), where);
        resolve(layer.source);
        resolve(layer.mask);
        layers.push_back(std::move(layer));
    }
    if (layers.empty()) throw UsageError(path + " holds no layers");
    return layers;
}

// A layer's source and mask, headers read.
struct LayerImages {
    InputImage source;
    std::optional<InputImage> mask;
};

std::string SizeText(const PNGHeader& header) {
    return std::to_string(header.width) + " \u00d7 " + std::to_string(header.height);
}

int Compose(ComposeArgs args) {
    if (!args.layers_file.empty()) {
        std::vector<LayerArgs> from_file = ReadLayersFile(args.layers_file);
        args.layers.insert(args.layers.begin(), from_file.begin(), from_file.end());
    }
    // Standard input holds one image at most.
    int stdio = cli::IsStdio(args.dest_path) + cli::IsStdio(args.layers_file);
    for (const LayerArgs& layer : args.layers)
        stdio += cli::IsStdio(layer.source) + cli::IsStdio(layer.mask);
    if (stdio > 1) throw UsageError("only one input can be - (standard input)");

    // Every header first: an image over the limit, or a mask of the wrong size, is refused
    // before any image is decoded.
    InputImage dest_image = OpenAnyImage(args.dest_path, args.max_pixels);
    std::vector<LayerImages> images;
    images.reserve(args.layers.size());
    for (std::size_t i = 0; i < args.layers.size(); ++i) {
        const LayerArgs& layer = args.layers[i];
        LayerImages& image =
            images.emplace_back(LayerImages{OpenAnyImage(layer.source, args.max_pixels), {}});
        if (layer.mask.empty()) continue;
        image.mask = OpenAnyImage(layer.mask, args.max_pixels);
        const PNGHeader &s = image.source.header, &m = image.mask->header;
        if (s.width != m.width || s.height != m.height) {
            throw UsageError("layer " + std::to_string(i + 1) + ": the mask " + layer.mask +
                             " is " + SizeText(m) + ", not the size of " + layer.source + " (" +
                             SizeText(s) + ")");
        }
    }

    const int width = dest_image.header.width, height = dest_image.header.height;
    std::shared_ptr<PixelBuffer> base = DecodeImage(dest_image, {0, 0, width, height});
    if (base->format() != PixelFormat::RGBA32) base = base->Convert(PixelFormat::RGBA32);

    std::vector<ComposeLayer> layers;
    layers.reserve(args.layers.size());
    for (std::size_t i = 0; i < args.layers.size(); ++i) {
        const LayerArgs& arg = args.layers[i];
        LayerImages& image = images[i];
        const PNGHeader& s = image.source.header;
        ComposeLayer& layer = layers.emplace_back();
        layer.mode = arg.mode->function;
        layer.strength = arg.strength;
        layer.flags = arg.flags;
        layer.tile = arg.tile;
        // A placed layer keeps only the part that lands on DEST, as it is decoded; a tiled one
        // lands everywhere and is kept whole.
        PNGRegion region = {0, 0, s.width, s.height};
        const LayerOrigin origin =
            PlaceLayer(arg.gravity, arg.x, arg.y, s.width, s.height, width, height);
        if (!arg.tile) {
            const int64_t left = std::max<int64_t>(0, origin.x),
                          top = std::max<int64_t>(0, origin.y);
            const int64_t right = std::max(left, std::min<int64_t>(width, origin.x + s.width));
            const int64_t bottom = std::max(top, std::min<int64_t>(height, origin.y + s.height));
            region = {static_cast<int>(std::min<int64_t>(left - origin.x, s.width)),
                      static_cast<int>(std::min<int64_t>(top - origin.y, s.height)),
                      static_cast<int>(right - left), static_cast<int>(bottom - top)};
        }
        layer.x = origin.x + region.x;
        layer.y = origin.y + region.y;
        layer.pixels = DecodeImage(image.source, region);
        if (image.mask) layer.mask = DecodeImage(*image.mask, region);
    }
    ComposeOptions options;
    options.engine = args.engine;
    ComposeLayers(*base, layers, options);
    SaveAnyImage(args.out_path, base, args.output);
    return 0;
}

}  // namespace

int ComposeMain(int argc, const char* const* argv) {
    CLI::App app{
        "Composites a stack of layers onto DEST, bottom to top, each with its own mode, opacity, "
        "place and mask, and saves the result as OUT."};
    cli::Configure(app, "tocklet-blend compose");
    return cli::Run(app, [&] { return Compose(ParseCompose(app, argc, argv)); });
}

}  // namespace tocklet::blend_tool
