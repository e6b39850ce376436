// The man pages in docs/man render cleanly and keep in step with the programs: every option,
// positional argument and subcommand that a program's --help (or a subcommand's --help) lists
// appears in its page, and every option the page defines exists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;

const fs::path MAN_DIR = fs::path(TOCKLET_SOURCE_DIR) / "docs" / "man";

using tocklet::testing::Slurp;
using tocklet::testing::ToolRun;

// Runs a shell command, capturing standard output and standard error.
ToolRun Shell(const std::string& command) {
    const fs::path folder =
        fs::temp_directory_path() / ("tocklet_man_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ToolRun run = tocklet::testing::RunCommand(command, folder);
    fs::remove_all(folder);
    return run;
}

// What one --help text lists: option names ("-h", "--help"), positional arguments ("FONT")
// and subcommands.
struct HelpItems {
    std::set<std::string> options, positionals, subcommands;
};

// Reads CLI11's help layout: section titles ("Options:") at the margin, items indented by two
// spaces with their names first ("  --colour,--color TEXT  ...", "  info  ...").
HelpItems ParseHelp(const std::string& help) {
    HelpItems items;
    std::istringstream lines(help);
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != ' ' && line.back() == ':') {
            section = line;
            continue;
        }
        if (!line.starts_with("  ") || line.starts_with("   ")) continue;
        const std::string names = line.substr(2, line.find(' ', 2) - 2);
        if (section == "Options:") {
            std::istringstream parts(names);
            for (std::string name; std::getline(parts, name, ',');)
                items.options.insert(name);
        } else if (section == "Positionals:") {
            items.positionals.insert(names);
        } else if (section == "Subcommands:") {
            items.subcommands.insert(names);
        }
    }
    return items;
}

// A page's text with the font changes, zero-width marks and escaped hyphens of roff taken out.
std::string PlainSource(const std::string& roff) {
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// True when `word` stands in `text` on its own, not as part of a longer name.
bool HasWord(const std::string& text, const std::string& word) {
    const auto part = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool starts = at == 0 || !part(text[at - 1]);
        const bool ends = at + word.size() == text.size() || !part(text[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

// The options a page defines: those named on the tag line of a .TP paragraph.
std::set<std::string> DefinedOptions(const std::string& plain) {
    std::set<std::string> options;
    std::istringstream lines(plain);
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (tag) {
            static const std::regex OPTION(R"((^|[\s",])(--?[A-Za-z][A-Za-z-]*))");
            for (std::sregex_iterator it(line.begin(), line.end(), OPTION), end; it != end; ++it)
                options.insert((*it)[2]);
        }
        tag = line == ".TP";
    }
    return options;
}

bool ManAvailable() {
    if (Shell("command -v man").status == 0) return true;
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") {
        ADD_FAILURE() << "man is not installed (script/setup installs man-db and groff-base)";
    }
    return false;
}

TEST(ManPagesTest, EveryPageRendersWithoutWarnings) {
    if (!ManAvailable()) GTEST_SKIP() << "man is not installed; run script/setup";
    for (const char* page : {"tocklet.1", "tocklet-font.1", "tocklet-blend.1"}) {
        SCOPED_TRACE(page);
        const ToolRun run =
            Shell("MANWIDTH=80 man --warnings -l '" + (MAN_DIR / page).string() + "'");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_GT(run.out.size(), 500u) << run.out;
    }
}

TEST(ManPagesTest, PagesCoverEveryOptionAndSubcommandOfTheirProgram) {
    const struct {
        const char* program;
        const char* page;
    } tools[] = {
        {TOCKLET_FONT_TOOL, "tocklet-font.1"},
        {TOCKLET_BLEND_TOOL, "tocklet-blend.1"},
#ifdef TOCKLET_CLOCK
        {TOCKLET_CLOCK, "tocklet.1"},
#endif
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.page);
        const std::string plain = PlainSource(Slurp(MAN_DIR / tool.page));
        ASSERT_FALSE(plain.empty());
        const ToolRun top = Shell(std::string("'") + tool.program + "' --help");
        ASSERT_EQ(top.status, 0) << top.err;
        std::vector<std::pair<std::string, HelpItems>> helps = {{"--help", ParseHelp(top.out)}};
        const std::set<std::string> subcommands = helps.front().second.subcommands;
        for (const std::string& sub : subcommands) {
            const ToolRun run = Shell(std::string("'") + tool.program + "' " + sub + " --help");
            ASSERT_EQ(run.status, 0) << run.err;
            helps.emplace_back(sub + " --help", ParseHelp(run.out));
        }
        std::set<std::string> all_options;
        for (const auto& [where, items] : helps) {
            SCOPED_TRACE(where);
            EXPECT_FALSE(items.options.empty()) << "no options parsed from " << where;
            for (const auto* names : {&items.options, &items.positionals, &items.subcommands}) {
                for (const std::string& name : *names)
                    EXPECT_TRUE(HasWord(plain, name)) << name << " is not in " << tool.page;
            }
            all_options.insert(items.options.begin(), items.options.end());
        }
        for (const std::string& option : DefinedOptions(plain)) {
            EXPECT_TRUE(all_options.count(option))
                << tool.page << " describes " << option << ", which the program does not have";
        }
    }
}

}  // namespace
