// tocklet-font: its subcommands are the rows of the table in font_args.cpp, and the man page
// (docs/man/tocklet-font.1) describes them.
#include <CLI/CLI.hpp>

#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_args.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Inspect, measure, render, export, build, unbuild, import, convert and preview bitmap "
        "fonts."};
    tocklet::cli::Configure(app, "tocklet-font");
    return tocklet::cli::Run(app, [&] {
        const tocklet::font_tool::Args args = tocklet::font_tool::Parse(app, argc, argv);
        args.subcommand->run(args);
        return 0;
    });
}
