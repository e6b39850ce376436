// tocklet-blend compose: a whole stack of layers onto DEST in one run, with the bytes of running
// the pairwise blend once per layer, bottom to top.
#include "tocklet/tools/blend_compose.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tocklet/colour/compose.h"
#include "tocklet/platform/file_writer.h"
#include "tocklet/tools/blend_images.h"
#include "tocklet/tools/compose_args.h"

namespace tocklet::blend_tool {

namespace {

using cli::DataError;
using cli::UsageError;

// A layers file is text of a few lines; anything larger is not one.
constexpr std::size_t MAX_LAYERS_FILE_BYTES = 1 << 20;
// Rows a PNG OUT holds while its bands are encoded, about: the composite streams any size of
// image in a few bands of rows, and its output should not take more. A 4096-pixel-wide image
// still keeps five threads deflating; a 10000-pixel-wide one, whose bands are 8 MiB, is encoded
// a band at a time on the thread that writes OUT.
constexpr std::size_t PNG_IN_FLIGHT_BYTES = 8u << 20;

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

// An image's rows as the composite reads them; a failure names the file.
class NamedRows : public RowSource {
  public:
    explicit NamedRows(const InputImage& image) : name_(image.name), rows_(image.any) {}
    int width() const override { return rows_.width(); }
    int height() const override { return rows_.height(); }
    PixelFormat format() const override { return rows_.format(); }
    void ReadRows(PixelBuffer& rows, int y, int count) override {
        try {
            rows_.ReadRows(rows, y, count);
        } catch (const CodecError& e) {
            throw DataError(name_ + ": " + e.what());
        } catch (const DataError&) {
            throw;  // standard input could not be read: the reason as it is
        } catch (const StreamReadError& e) {
            // Only a PNG's reader throws this; JPEG and WebP report an early end as Invalid.
            throw DataError(name_ + " is not a readable PNG image (" + e.what() +
                            ": it ends inside its image data)");
        } catch (const std::exception& e) {
            throw DataError(name_ + " is not a readable image (" + e.what() + ")");
        }
    }

  private:
    std::string name_;
    ImageRowReader rows_;
};

// OUT, encoded as its rows arrive: a file appears whole once the last row is written (and never
// when anything fails before); standard output, and a path the file writer writes directly (a
// device, a FIFO, /dev/stdout), get the encoded image at the end, so that a failure on the way
// leaves nothing half-written there either.
class OutputRows : public RowSink {
  public:
    OutputRows(const std::string& path, int width, int height, const ImageWriteOptions& options)
        : path_(path), format_(options.format) {
        Try([&] {
            if (cli::IsStdio(path) || WritesDirectly(path)) {
                memory_ = std::make_shared<MemoryStream>();
                rows_ = std::make_unique<ImageRowWriter>(memory_, width, height,
                                                         PixelFormat::RGBA32, options);
            } else {
                rows_ = std::make_unique<ImageFileWriter>(path, width, height, PixelFormat::RGBA32,
                                                          options);
            }
        });
    }
    void WriteRows(const PixelBuffer& rows, int y, int count) override {
        Try([&] { rows_->WriteRows(rows, y, count); });
    }
    void Finish() override {
        Try([&] { rows_->Finish(); });
        if (!memory_) return;
        if (!cli::IsStdio(path_)) {
            try {
                WriteFileWhole(path_, memory_->data());
            } catch (const FileWriteError& e) {
                throw DataError("cannot write " + path_ + ": " + e.reason());
            }
            return;
        }
        cli::WriteStdout(memory_->data(), format_ == ImageFormat::JPEG   ? "a JPEG image"
                                          : format_ == ImageFormat::WebP ? "a WebP image"
                                                                         : "a PNG image");
    }

  private:
    template <typename Body>
    void Try(Body body) {
        try {
            body();
        } catch (const CodecError& e) {
            throw DataError("cannot write " +
                            (cli::IsStdio(path_) ? std::string("standard output") : path_) + ": " +
                            e.what());
        }
    }
    std::string path_;
    ImageFormat format_;
    std::shared_ptr<MemoryStream> memory_;
    std::unique_ptr<RowSink> rows_;
};

// The progress line: on standard error when it is a terminal, once the composite has run for a
// second, "rows N of H (P%)" rewritten in place; the line is ended when the composite ends
// (also when it fails, before the error's own line).
class Progress {
  public:
    explicit Progress(bool wanted) : shown_(wanted && ::isatty(STDERR_FILENO) == 1) {}
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress() {
        if (printed_) std::fputs("\n", stderr);
    }
    void operator()(int64_t done, int64_t rows) {
        if (!shown_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) {
            return;
        }
        std::fprintf(stderr, "\rtocklet-blend compose: rows %lld of %lld (%lld%%)",
                     static_cast<long long>(done), static_cast<long long>(rows),
                     static_cast<long long>(rows > 0 ? done * 100 / rows : 100));
        std::fflush(stderr);
        printed_ = true;
    }

  private:
    bool shown_;
    bool printed_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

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
        if (args.linear) CheckLinear(from_file, args.layers_file + " layer ");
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
    std::vector<ComposeLayer> layers;
    layers.reserve(args.layers.size());
    for (std::size_t i = 0; i < args.layers.size(); ++i) {
        const LayerArgs& arg = args.layers[i];
        LayerImages& image = images[i];
        ComposeLayer& layer = layers.emplace_back();
        layer.mode = arg.mode->function;
        layer.strength = arg.strength;
        layer.flags = arg.flags;
        layer.gravity = arg.gravity;
        layer.x = arg.x;
        layer.y = arg.y;
        layer.tile = arg.tile;
        // A tiled layer lands everywhere and is decoded whole; any other is read a band of rows
        // at a time, as the composite reaches it.
        if (arg.tile) {
            const PNGHeader& s = image.source.header;
            layer.pixels = DecodeImage(image.source, {0, 0, s.width, s.height});
            if (image.mask) layer.mask = DecodeImage(*image.mask, {0, 0, s.width, s.height});
        } else {
            layer.rows = std::make_shared<NamedRows>(image.source);
            if (image.mask) layer.mask_rows = std::make_shared<NamedRows>(*image.mask);
        }
    }
    NamedRows base(dest_image);
    args.output.png_in_flight_bytes = PNG_IN_FLIGHT_BYTES;
    OutputRows out(args.out_path, width, height, args.output);
    ComposeOptions options;
    options.engine = args.engine;
    options.linear = args.linear;
    Progress progress(!args.quiet);
    options.progress = [&](int64_t done, int64_t rows) { progress(done, rows); };
    ComposeLayers(base, layers, options, out);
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
