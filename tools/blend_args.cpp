#include "tocklet/tools/blend_args.h"

namespace tocklet::blend_tool {

using cli::UsageError;

Args Parse(CLI::App& app, int argc, const char* const* argv) {
    Args args;
    std::string mode_name;
    CLI::Option* list_flag = app.add_flag(
        "--list", args.list, "Print the name of every blend mode, one per line, and exit");
    CLI::Option* const blend_options[] = {
        app.add_option("MODE", mode_name, "Blend mode name (any case); see --list"),
        app.add_option("SOURCE", args.source_path,
                       "PNG image applied on top; - reads standard input"),
        app.add_option("DEST", args.dest_path,
                       "PNG image underneath, of the same size; - reads standard input"),
        app.add_option("OUT", args.out_path, "PNG file to write; - writes standard output"),
        app.add_option("--strength", args.strength,
                       "Strength, 0 or more; 255 applies the source alpha as it is")
            ->capture_default_str(),
        app.add_option("--flags", args.flags,
                       "Blend flags 0..15: blue 1, green 2, red 4, alpha 8; -1 = all")
            ->capture_default_str(),
        cli::AddMaxPixels(app, args.max_pixels),
    };
    // --list stands alone: blend arguments beside it are a usage error, not silently ignored.
    for (CLI::Option* option : blend_options)
        list_flag->excludes(option);
    app.parse(argc, argv);

    if (args.list) return args;
    if (args.out_path.empty()) {
        throw UsageError(
            "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png "
            "[--strength N] [--flags N] (or --list)");
    }
    if (args.strength < 0) {
        throw UsageError("--strength must be 0 or more, not " + std::to_string(args.strength));
    }
    if (args.flags < -1 || args.flags > 15) {
        throw UsageError("--flags must be -1 or 0 to 15, not " + std::to_string(args.flags));
    }
    if (cli::IsStdio(args.source_path) && cli::IsStdio(args.dest_path)) {
        throw UsageError("SOURCE and DEST cannot both be - (standard input)");
    }
    args.mode = FindBlendMode(mode_name);
    if (!args.mode) {
        throw UsageError("unknown blend mode '" + mode_name +
                         "'; run tocklet-blend --list to see the names");
    }
    return args;
}

}  // namespace tocklet::blend_tool
