// Runs the argument parsing of both tools on random argument vectors, the way each tool's main
// runs it, without the actions: no file is opened. The input is the arguments after the
// program's name, separated by NUL bytes. Parsing must end in an exit status of 0 (--help,
// --version, a valid command line) or 2 (bad usage), never in a crash or any other status; its
// messages go to a discarded stream, and standard output to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tocklet/tools/blend_args.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/compose_args.h"
#include "tocklet/tools/font_args.h"

namespace {

template <class Parse>
void ParseAs(const char* tool, const std::vector<const char*>& argv, Parse parse) {
    CLI::App app{"fuzzing"};
    tocklet::cli::Configure(app, tool);
    const int status = tocklet::cli::Run(app, [&] {
        parse(app, static_cast<int>(argv.size()), argv.data());
        return 0;
    });
    if (status != 0 && status != tocklet::cli::EXIT_USAGE) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;  // command lines are short; longer ones only slow the search
    static std::ostringstream sink;
    static const bool QUIET = [] {
        std::cout.rdbuf(sink.rdbuf());
        std::cerr.rdbuf(sink.rdbuf());
        // --help and --version write to the descriptor itself.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDOUT_FILENO);
        return true;
    }();
    (void)QUIET;
    sink.str("");

    // argv[0] is the program's name, as in a real argv; every fuzzed word follows it. No input
    // is no arguments; n NUL bytes separate n + 1 words, some of which may be empty.
    std::vector<std::string> words{"tool"};
    if (size > 0) words.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back().push_back(static_cast<char>(data[i]));
        }
    }
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());

    ParseAs("tocklet-blend", argv, tocklet::blend_tool::Parse);
    ParseAs("tocklet-font", argv, tocklet::font_tool::Parse);
    // The words after "compose", and the whole input as one line of a layers file.
    ParseAs("tocklet-blend compose", argv, tocklet::blend_tool::ParseCompose);
    try {
        const std::string line(reinterpret_cast<const char*>(data), size);
        tocklet::blend_tool::ParseLayer(tocklet::blend_tool::SplitLayerLine(line, "line"), "line");
    } catch (const tocklet::cli::UsageError&) {
    }
    return 0;
}
