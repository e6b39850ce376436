/*
 * Turns the arguments of a pairwise blend into an Args in two stages. CLI11 first fills the
 * fields, with the mode name and the offset held as text in locals; hand-written checks then test
 * ranges and combinations and convert that text. The first check that fails throws, so one mistake
 * is reported at a time.
 */
#include "tocklet/tools/blend_args.h"

#include <vector>

namespace tocklet::blend_tool {

using cli::UsageError;

const BlendMode& ModeNamed(const std::string& name) {
    if (const BlendMode* mode = FindBlendMode(name)) return *mode;
    std::vector<std::string> closest;
    for (const BlendModeName& entry : ClosestBlendModeNames(name, 3))
        closest.emplace_back(entry.name);
    throw UsageError("unknown blend mode '" + name + "'; did you mean " + cli::JoinWithOr(closest) +
                     "? (tocklet-blend --list shows them all)");
}

// The options are bound to locals of this function, so `app` must not parse again once it has
// returned.
Args Parse(CLI::App& app, int argc, const char* const* argv) {
    Args args;
    std::string mode_name, at;
    CLI::Option* list_flag = app.add_flag(
        "--list", args.list, "Print every blend mode: name, family and what it does, and exit");
    app.add_flag("--names", args.names,
                 "With --list: only the names, one per line, then the other names modes take")
        ->needs(list_flag);
    // Set inside the array's initializer below, so that its count can be read after parsing. An
    // option left out of that array would be accepted beside --list.
    CLI::Option* at_option = nullptr;
    CLI::Option* const blend_options[] = {
        app.add_option("MODE", mode_name, "Blend mode name (any case); see --list"),
        app.add_option("SOURCE", args.source_path,
                       "PNG image applied on top; - reads standard input"),
        app.add_option("DEST", args.dest_path,
                       "PNG image underneath, of the same size unless --at is given; - reads "
                       "standard input"),
        app.add_option("OUT", args.out_path, "PNG file to write; - writes standard output"),
        app.add_option("--strength", args.strength,
                       "Strength, 0 or more; 255 applies the source alpha as it is")
            ->capture_default_str(),
        app.add_option("--flags", args.flags,
                       "Blend flags 0..15: blue 1, green 2, red 4, alpha 8; -1 = all")
            ->capture_default_str(),
        at_option =
            app.add_option("--at", at,
                           "X,Y: put SOURCE's top-left corner there on DEST (of any size; negative "
                           "allowed, clipped to DEST)"),
        app.add_option("--level", args.level, "PNG compression level 0..9 of OUT")
            ->capture_default_str(),
        app.add_flag("--engine", args.engine,
                     "Blend each pixel with the engine (BlendPixel), which mixes colours by the "
                     "source alpha alone, instead of compositing layers"),
        cli::AddMaxPixels(app, args.max_pixels),
    };
    // --list stands alone: blend arguments beside it are a usage error, not silently ignored.
    for (CLI::Option* option : blend_options)
        list_flag->excludes(option);
    app.parse(argc, argv);

    // `mode` is still null here, so a caller must test `list` before using it.
    if (args.list) return args;
    // Positionals fill in order, so a missing one leaves OUT empty: three words set MODE, SOURCE
    // and DEST. They are not marked as required because --list takes none of them.
    if (args.out_path.empty()) {
        throw UsageError(
            "usage: tocklet-blend MODE SOURCE.png DEST.png OUT.png [--strength N] [--flags N] "
            "[--at X,Y] [--level N] [--engine] (or --list [--names])");
    }
    if (args.strength < 0) {
        throw UsageError("--strength must be 0 or more, not " + std::to_string(args.strength));
    }
    // 15 is all four bits together, 1 + 2 + 4 + 8.
    if (args.flags < -1 || args.flags > 15) {
        throw UsageError("--flags must be -1 or 0 to 15, not " + std::to_string(args.flags));
    }
    if (args.level < 0 || args.level > 9) {
        throw UsageError("--level must be 0 to 9, not " + std::to_string(args.level));
    }
    // The count decides, not the offset: "--at 0,0" gives the default coordinates yet still counts
    // as placed.
    args.placed = at_option->count() > 0;
    if (args.placed) {
        const std::vector<int32_t> v = cli::ParseInts(at, 2, "--at", "X,Y");
        args.at_x = v[0];
        args.at_y = v[1];
    }
    // OUT may be - beside one such input, since it names standard output.
    if (cli::IsStdio(args.source_path) && cli::IsStdio(args.dest_path)) {
        throw UsageError("SOURCE and DEST cannot both be - (standard input)");
    }
    // Looked up last, so a bad number is reported before an unknown mode.
    args.mode = &ModeNamed(mode_name);
    return args;
}

}  // namespace tocklet::blend_tool
