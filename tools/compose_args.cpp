/*
 * Turns the words of a compose command line into a checked ComposeArgs without opening a file. The
 * words are first sorted into the stack's own and one group per --layer; CLI11 then parses the
 * stack's words, and a small parser made afresh for each group parses that layer. Values that need
 * more than CLI11's conversion are taken as text or plain integers and checked after the parse,
 * with failures thrown as UsageError. The two option tables steer the sorting, so they have to
 * agree with the options registered on the parsers. SplitLayerLine yields words in the form
 * ParseLayer takes, so a line of a layers file can follow the same path.
 */
#include "tocklet/tools/compose_args.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "tocklet/colour/linear_blend.h"
#include "tocklet/platform/text.h"

namespace tocklet::blend_tool {

namespace {

using cli::UsageError;

// The options that belong to a layer; before the first --layer they are a usage error.
constexpr std::string_view LAYER_OPTIONS[] = {"--mode",    "--opacity", "--flags", "--at",
                                              "--gravity", "--tile",    "--mask"};

// The layer option that `word` is (also in its "--at=1,2" form), or empty.
std::string_view LayerOptionOf(std::string_view word) {
    // Keep this table in step with AddLayerOptions: an option missing here would reach the stack's
    // parser when it stands before the first --layer, instead of getting the message that it
    // belongs to a layer.
    for (std::string_view option : LAYER_OPTIONS) {
        // The character after the name must be '=', so "--at=1,2" matches while a longer word such
        // as "--attr" does not.
        if (word == option || (word.starts_with(option) && word.size() > option.size() &&
                               word[option.size()] == '=')) {
            // The view returned points into the constant table, not into `word`, so it stays valid
            // after the word is gone, and it leaves out any "=value" part.
            return option;
        }
    }
    return {};
}

// The options of the whole stack, which may come anywhere (after layers too), and whether each
// takes a value.
constexpr struct {
    // Each entry must match an option that ParseCompose registers. One left out of the table would
    // still work before the first --layer, but after it the word would go to that layer's parser
    // and be refused there.
    std::string_view name;
    // Decides whether the next word is taken along with the option. With a wrong value here, an
    // option's argument would land among a layer's words, or a layer's word among the stack's.
    bool value;
} STACK_OPTIONS[] = {{"--layers", true},    {"--engine", false},   {"--linear", false},
                     {"--quiet", false},    {"--format", true},    {"--level", true},
                     {"--quality", true},   {"--lossless", false}, {"--background", true},
                     {"--max-pixels", true}};

// How many words a stack option at `word` takes up (2 with its value apart), or 0 for a word
// that is no stack option.
int StackOptionWords(std::string_view word) {
    // For example, "--level" gives 2, "--level=3" gives 1 because the value is in the same word,
    // and "--levels" gives 0.
    for (const auto& option : STACK_OPTIONS) {
        if (word == option.name) return option.value ? 2 : 1;
        if (option.value && word.starts_with(option.name) && word.size() > option.name.size() &&
            word[option.name.size()] == '=') {
            return 1;
        }
    }
    return 0;
}

// The '=' in the prefix keeps "--layers" and "--layers=FILE", which are stack options, from
// starting a layer.
bool IsLayerStart(std::string_view word) {
    return word == "--layer" || word.starts_with("--layer=");
}

// The layer's options on `app`, stored in `layer`; `mode`, `opacity`, `at` and `gravity` are
// kept as text for checking after the parse.
struct LayerText {
    std::string mode, opacity, at, gravity;
};
// CLI11 keeps references to these fields and writes to them during the parse, so `layer` and
// `text` must outlive it. ParseLayer uses the result; ParseCompose calls this only so that the
// options show in the help.
void AddLayerOptions(CLI::App& app, LayerArgs& layer, LayerText& text) {
    app.add_option("--mode", text.mode, "Layer: blend mode name (any case; see --list); Normal");
    app.add_option("--opacity", text.opacity,
                   "Layer: opacity, 0% to 100% or 0 to 1; scales the layer's alpha as --strength "
                   "round(255 x P) does; 100%");
    app.add_option("--flags", layer.flags,
                   "Layer: blend flags 0..15: blue 1, green 2, red 4, alpha 8; -1 = all");
    app.add_option("--at", text.at,
                   "Layer: X,Y: the layer's offset from its --gravity anchor, inwards (from the "
                   "top-left corner without --gravity)");
    app.add_option("--gravity", text.gravity,
                   "Layer: anchor: north-west, north, north-east, west, centre, east, south-west, "
                   "south, south-east");
    app.add_flag("--tile", layer.tile,
                 "Layer: repeat the layer across DEST from its place, in both directions");
    app.add_option("--mask", layer.mask,
                   "Layer: image of the layer's size whose grey value (times its alpha) "
                   "multiplies the layer's alpha");
}

}  // namespace

// Each layer's `mode` must be set, as ParseLayer does; a default LayerArgs holds a null pointer.
// The first unsuitable layer ends the check, and layers are numbered from 1 as in ParseCompose's
// other messages.
void CheckLinear(const std::vector<LayerArgs>& layers, const std::string& where) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (!BlendsInLinearLight(layers[i].mode->function)) {
            throw UsageError(where + std::to_string(i + 1) +
                             ": --linear takes Normal and the "
                             "standard modes (W3CNormal to W3CLuminosity), not " +
                             std::string(layers[i].mode->name));
        }
    }
}

int ParseOpacity(const std::string& text) {
    const auto bad = [&]() {
        return UsageError("--opacity needs 0% to 100% or 0 to 1, not '" + text + "'");
    };
    // The percent sign picks the scale: "1%" is 2.55 and gives 3, while "1" is the whole range and
    // gives 255.
    const bool percent = text.ends_with('%');
    const std::string number = percent ? text.substr(0, text.size() - 1) : text;
    // Decimal only: no hex floats, no spaces, no sign but a minus (refused below).
    double value = 0;
    // The fixed format stops at an exponent, so "1e-1" leaves characters unread and fails the end
    // test below, as does trailing text. An empty number, from "%" alone, fails through `ec`.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                           std::chars_format::fixed);
    // from_chars also reads "nan" and "inf". NaN has to be refused here, since both range
    // comparisons below are false for it and it would reach lround.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        throw bad();
    }
    if (value < 0 || value > (percent ? 100 : 1)) throw bad();
    // 255 × P before any division, so that a whole percentage is exact: 30% gives 76.5, 77.
    return static_cast<int>(std::lround(percent ? 255 * value / 100 : 255 * value));
}

uint32_t ParseBackground(const std::string& text) {
    if (SameIgnoringCase(text, "white")) return 0xFFFFFFFFu;
    if (SameIgnoringCase(text, "black")) return 0xFF000000u;
    // At most one # is dropped; a second one stays in `hex` and fails the digit check.
    const std::string hex = text.starts_with('#') ? text.substr(1) : text;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    // The length is tested first, so hex[0] is read only when it exists. from_chars takes no 0x
    // prefix and stops at the first character that is not a digit: "0xFFFF" has six characters but
    // parsing ends at the x, so it is refused.
    if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size() ||
        !std::isxdigit(static_cast<unsigned char>(hex[0]))) {
        throw UsageError(
            "--background needs RRGGBB (six hex digits, # allowed), white or black, "
            "not '" +
            text + "'");
    }
    // The alpha byte is forced to 255: "#ff8000" parses to 0xFF8000 and becomes 0xFFFF8000.
    return 0xFF000000u | value;
}

LayerArgs ParseLayer(std::vector<std::string> words, const std::string& where) {
    LayerArgs layer;
    LayerText text;
    CLI::App app{"", "layer"};
    // Called without a name, this removes CLI11's built-in help flag, so --help among a layer's
    // words is an unknown option and ends as a UsageError.
    app.set_help_flag();
    app.add_option("SOURCE", layer.source)->required();
    AddLayerOptions(app, layer, text);
    try {
        // CLI11's parse of a vector expects the words last first and takes them from the back.
        // `words` is this function's own copy, so reversing it leaves the caller's untouched.
        std::reverse(words.begin(), words.end());
        app.parse(words);
    } catch (const CLI::ParseError& e) {
        throw UsageError(where + ": " + e.what());
    }
    // A quoted empty word ('') in a layers file, or "--layer=" with nothing after it, supplies a
    // SOURCE that is empty.
    if (layer.source.empty()) throw UsageError(where + ": the layer's SOURCE is empty");
    // The checks in this block throw without saying which layer is meant; the handler at its end
    // puts `where` in front. A check added outside the block has to add the prefix itself, as the
    // SOURCE check above does.
    try {
        // The layer keeps a pointer to the mode that ModeNamed refers to, not a copy. This also
        // runs without --mode, so `mode` is set in every layer returned.
        layer.mode = &ModeNamed(text.mode.empty() ? "Normal" : text.mode);
        if (!text.opacity.empty()) layer.strength = ParseOpacity(text.opacity);
        if (layer.flags < -1 || layer.flags > 15) {
            throw UsageError("--flags must be -1 or 0 to 15, not " + std::to_string(layer.flags));
        }
        if (!text.at.empty()) {
            // ParseInts returns exactly the two numbers asked for or throws, so both indexes below
            // are valid.
            const std::vector<int32_t> v = cli::ParseInts(text.at, 2, "--at", "X,Y");
            layer.x = v[0];
            layer.y = v[1];
        }
        if (!text.gravity.empty()) {
            const std::optional<Gravity> gravity = GravityNamed(text.gravity);
            if (!gravity) {
                std::vector<std::string> names(GravityNames().begin(), GravityNames().end());
                throw UsageError("unknown gravity '" + text.gravity + "'; it is one of " +
                                 cli::JoinWithOr(names));
            }
            layer.gravity = *gravity;
        }
    } catch (const UsageError& e) {
        throw UsageError(where + ": " + e.what());
    }
    return layer;
}

// An empty result means that the line is blank or holds only a comment.
std::vector<std::string> SplitLayerLine(std::string_view line, const std::string& where) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from `word` being empty, so that '' counts as a word with no characters instead
    // of vanishing.
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A # ends the line even in the middle of a word: "a#b" gives "a", which is pushed after
        // the loop. One inside quotes is not seen here, because the quote branch jumps past it.
        if (c == '#') break;
        // Counting the carriage return as a space keeps it out of the last word when the file has
        // CRLF line ends.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (in_word) words.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is cleared before the next word
            // is built in it.
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c != '\'' && c != '"') {
            word += c;
            continue;
        }
        // Only the same kind of quote closes, so the other kind is ordinary text inside, and a
        // backslash has no special meaning. Quoted text joins what touches it: a'b c'd becomes the
        // one word "ab cd".
        const std::size_t close = line.find(c, i + 1);
        if (close == std::string_view::npos) throw UsageError(where + ": unclosed quote");
        word += line.substr(i + 1, close - i - 1);
        // Leaves `i` on the closing quote, and the loop's increment then steps past it.
        i = close;
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

ComposeArgs ParseCompose(CLI::App& app, int argc, const char* const* argv) {
    ComposeArgs args;
    // The stack's options wherever they are, and the words before the first --layer, are the
    // stack's; each --layer starts a layer's words.
    std::vector<std::string> stack_words;
    std::vector<std::vector<std::string>> layer_words;
    // argv[0] is the word "compose" itself.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Tested before the layer branches, so that a stack option after a --layer is still taken
        // out of that layer's words: in "--layer a.png --quiet --tile", the layer gets "a.png" and
        // "--tile".
        if (const int words = StackOptionWords(word); words > 0) {
            stack_words.push_back(word);
            // The value goes along unexamined, so it cannot be mistaken for a layer's word. With
            // nothing left in argv, the option goes alone and CLI11 reports the missing value.
            if (words == 2 && i + 1 < argc) stack_words.push_back(argv[++i]);
        } else if (IsLayerStart(word)) {
            layer_words.emplace_back();
            // "--layer" is 7 characters long, so a longer word is the "--layer=SOURCE" form and
            // its source begins at index 8. In the plain form, SOURCE arrives as the next word
            // through the branch below.
            if (word.size() > 7) layer_words.back().push_back(word.substr(8));
        } else if (!layer_words.empty()) {
            layer_words.back().push_back(word);
        } else {
            if (const std::string_view option = LayerOptionOf(word); !option.empty()) {
                throw UsageError(std::string(option) +
                                 " belongs to a layer: put it after --layer SOURCE");
            }
            stack_words.push_back(word);
        }
    }

    // These three exist so that --help lists the layer options. What is stored in them is not
    // read; the real layers come from `layer_words`.
    std::string ignored_layer;
    LayerArgs help_layer;
    LayerText help_text;
    app.add_option("DEST", args.dest_path,
                   "Image underneath, the base of the stack; - reads standard input");
    app.add_option("OUT", args.out_path, "File to write; - writes standard output");
    app.add_option("--layer", ignored_layer,
                   "SOURCE: starts a layer; the options after it, up to the next --layer, are "
                   "that layer's");
    app.add_option("--layers", args.layers_file,
                   "FILE: layers, one to a line (SOURCE then its options), below those of "
                   "--layer; # comments; paths relative to FILE's folder");
    AddLayerOptions(app, help_layer, help_text);
    app.add_flag("--engine", args.engine,
                 "Blend every pixel with the engine (BlendPixel) instead of compositing layers, "
                 "for the whole stack");
    app.add_flag("--linear", args.linear,
                 "Blend in linear light (sRGB decoded before the mode, encoded after); Normal and "
                 "the standard modes only");
    app.add_flag("--quiet", args.quiet,
                 "No progress line on standard error (shown on a terminal for a composite that "
                 "runs over a second)");
    std::string format_name, background;
    // The defaults must be set before the options are registered, because capture_default_str
    // copies the current values into the help text.
    int level = DEFAULT_PNG_LEVEL, quality = JPEG_DEFAULT_QUALITY;
    CLI::Option* format_option = app.add_option("--format", format_name,
                                                "png, jpeg or webp: OUT's format, for - or a name "
                                                "without .png, .jpg, .jpeg, .jpe, .jfif or .webp");
    CLI::Option* level_option =
        app.add_option("--level", level, "PNG compression level 0..9 of OUT")
            ->capture_default_str();
    CLI::Option* quality_option =
        app.add_option("--quality", quality, "JPEG or WebP quality 0..100 of OUT")
            ->capture_default_str();
    CLI::Option* lossless_option =
        app.add_flag("--lossless", args.output.lossless, "WebP: write OUT losslessly");
    CLI::Option* background_option = app.add_option(
        "--background", background,
        "JPEG: RRGGBB, white or black: the colour that what has alpha is laid over; white");
    cli::AddMaxPixels(app, args.max_pixels);
    // Last word first, as CLI11 expects of a vector.
    std::reverse(stack_words.begin(), stack_words.end());
    // Runs before any layer is parsed, so a --help among the stack's words is answered even when a
    // layer has an error.
    app.parse(stack_words);

    // Positionals fill in order, DEST and then OUT, so an empty OUT covers both one missing path
    // and two. Neither is marked as required, which lets this usage line stand in for CLI11's own
    // message.
    if (args.out_path.empty()) {
        throw UsageError(
            "usage: tocklet-blend compose DEST OUT [--engine] [--format F] [--layers FILE] "
            "--layer SOURCE [--mode NAME] [--opacity P] [--at X,Y] [--gravity G] [--tile] "
            "[--mask FILE] ...");
    }
    const std::optional<ImageFormat> by_name = ImageFormatOfPath(args.out_path);
    if (format_option->count() > 0) {
        const std::optional<ImageFormat> format = ImageFormatNamed(format_name);
        if (!format) {
            throw UsageError("--format needs png, jpeg or webp, not '" + format_name + "'");
        }
        // A file's bytes always agree with its name.
        if (by_name && *by_name != *format) {
            throw UsageError("--format " + format_name + " does not match the name " +
                             args.out_path);
        }
        args.output.format = *format;
    } else {
        // Without --format, the name decides, and a name that gives no format means PNG.
        args.output.format = by_name.value_or(ImageFormat::PNG);
    }
    const ImageFormat format = args.output.format;
    const std::string named = std::string(ImageFormatName(format));
    const auto refuse = [&](const char* option, const char* formats) {
        return UsageError(std::string(option) + " is for " + formats + " output, and OUT is " +
                          named);
    };
    // These checks look at whether an option was given, not at its value, so even an explicit
    // default is refused for the wrong format. They come before the range checks: "--level 12"
    // with JPEG output is told about the format, not the range.
    if (level_option->count() > 0 && format != ImageFormat::PNG) throw refuse("--level", "PNG");
    if (quality_option->count() > 0 && format == ImageFormat::PNG) {
        throw refuse("--quality", "JPEG and WebP");
    }
    if (lossless_option->count() > 0 && format != ImageFormat::WebP) {
        throw refuse("--lossless", "WebP");
    }
    if (background_option->count() > 0 && format != ImageFormat::JPEG) {
        throw refuse("--background", "JPEG");
    }
    if (level < 0 || level > 9) {
        throw UsageError("--level must be 0 to 9, not " + std::to_string(level));
    }
    if (quality < 0 || quality > 100) {
        throw UsageError("--quality must be 0 to 100, not " + std::to_string(quality));
    }
    // Quality 0 passes the shared range above but is accepted for WebP only.
    if (format == ImageFormat::JPEG && quality < 1) {
        throw UsageError("--quality must be 1 to 100 for JPEG, not " + std::to_string(quality));
    }
    args.output.png_level = level;
    args.output.quality = quality;
    // Without --background, the default in ImageWriteOptions stays.
    if (!background.empty()) args.output.background = ParseBackground(background);
    // Layers keep their command-line order and are numbered from 1 in messages.
    for (std::size_t i = 0; i < layer_words.size(); ++i)
        args.layers.push_back(ParseLayer(layer_words[i], "layer " + std::to_string(i + 1)));
    // Covers only the --layer layers, since a layers file has not been read at this point; its
    // layers need their own CheckLinear call once they are parsed.
    if (args.linear) CheckLinear(args.layers, "layer ");
    if (args.layers.empty() && args.layers_file.empty()) {
        throw UsageError("compose needs at least one --layer SOURCE (or --layers FILE)");
    }
    return args;
}

}  // namespace tocklet::blend_tool
