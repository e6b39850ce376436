// tocklet-font's subcommand table against what a user meets: each row is what its name parses
// to, a word that names no row is a usage error and runs nothing, and every row is in the man
// page and offered by the shell completions, so that a subcommand cannot be added to one of
// them and forgotten in another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tocklet/tools/cli.h"
#include "tocklet/tools/font_args.h"

namespace {

namespace fs = std::filesystem;

using tocklet::font_tool::Subcommand;
using tocklet::font_tool::Subcommands;
using tocklet::testing::ToolRun;

const fs::path SOURCE_DIR = TOCKLET_SOURCE_DIR;
const std::string TOOL = TOCKLET_FONT_TOOL;

std::set<std::string> RowNames() {
    std::set<std::string> names;
    for (const Subcommand& row : Subcommands())
        names.insert(row.name);
    return names;
}

// A folder of its own for each test, removed afterwards.
class FontSubcommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("tocklet_subcommands_" + std::to_string(::getpid()) + "_" + test->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `command` through the shell in the folder "work", with the tool's folder first on
    // PATH, as the completions expect of an installed tool.
    ToolRun Shell(const std::string& command) {
        const std::string path = fs::path(TOOL).parent_path().string();
        return tocklet::testing::RunCommand(
            "cd '" + (dir_ / "work").string() + "' && PATH='" + path + "':\"$PATH\" " + command,
            dir_);
    }

    fs::path dir_;
};

// One valid command line after each name; a new row needs one here, and a name here that is no
// row's fails too.
const std::map<std::string, std::vector<std::string>> VALID_LINES = {
    {"info", {"builtin"}},
    {"measure", {"builtin", "ab", "--box", "10,0,0"}},
    {"render", {"builtin", "ab", "o.png", "--align", "right"}},
    {"export", {"builtin", "o"}},
    {"build", {"s.glyphs", "o.ift"}},
    {"import", {"f.ttf", "o.uft", "--size", "12", "--chars", "ascii"}},
    {"sheet", {"builtin", "o.png"}},
    {"convert", {"builtin", "o.uft"}},
    {"unbuild", {"builtin", "o.glyphs"}},
};

TEST_F(FontSubcommandsTest, EachRowIsWhatItsNameParsesTo) {
    std::set<std::string> seen;
    for (const Subcommand& row : Subcommands()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(seen.insert(row.name).second) << "two rows are called " << row.name;
        EXPECT_TRUE(row.add && row.run) << "a row without options or action";
        const auto line = VALID_LINES.find(row.name);
        if (line == VALID_LINES.end()) {
            ADD_FAILURE() << "no valid command line for " << row.name << " in VALID_LINES";
            continue;
        }
        std::vector<const char*> argv = {"tocklet-font", row.name};
        for (const std::string& word : line->second)
            argv.push_back(word.c_str());
        CLI::App app;
        // Parsing opens no file, so the files named need not exist.
        const tocklet::font_tool::Args args =
            tocklet::font_tool::Parse(app, static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(args.subcommand, &row)
            << "parsed as " << (args.subcommand ? args.subcommand->name : "none");
    }
    for (const auto& [name, words] : VALID_LINES)
        EXPECT_TRUE(seen.count(name)) << name << " is in VALID_LINES but is no subcommand";
}

TEST_F(FontSubcommandsTest, AWordThatNamesNoRowIsOneLineOfUsageAndRunsNothing) {
    std::vector<std::string> names;
    for (const Subcommand& row : Subcommands())
        names.push_back(row.name);
    const std::string listing = tocklet::cli::JoinWithOr(names);
    // Near misses of real names: in another case, cut short, run on, and with a space.
    for (const std::string word : {"bogus", "Sheet", "shee", "sheets", "", "sheet builtin"}) {
        SCOPED_TRACE("'" + word + "'");
        const ToolRun run = Shell("'" + TOOL + "' '" + word + "' builtin o.png");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tocklet-font: unknown subcommand '" + word + "': use " + listing +
                               " (see tocklet-font --help)\n");
        EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "a file was written";
    }
}

// The lines of `section` (".SH SUBCOMMANDS") of a roff page, up to the next section.
std::vector<std::string> SectionLines(const std::string& roff, const std::string& section) {
    std::vector<std::string> lines;
    std::istringstream in(roff);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH ")) inside = line == section;
        if (inside) lines.push_back(line);
    }
    return lines;
}

TEST_F(FontSubcommandsTest, EveryRowHasItsSynopsisAndItsParagraphInTheManPage) {
    const std::string roff = tocklet::testing::Slurp(SOURCE_DIR / "docs/man/tocklet-font.1");
    ASSERT_FALSE(roff.empty());

    // ".B tocklet\-font info" in the synopsis.
    std::set<std::string> synopsis;
    for (const std::string& line : SectionLines(roff, ".SH SYNOPSIS")) {
        static const std::regex USAGE(R"(^\.B tocklet\\-font ([a-z]+)$)");
        std::smatch m;
        if (std::regex_match(line, m, USAGE)) synopsis.insert(m[1]);
    }
    EXPECT_EQ(synopsis, RowNames());

    // '.BI render " FONT TEXT OUT"' tagging a paragraph of its own: the name, and the row's
    // positionals in the order it takes them.
    std::map<std::string, std::vector<std::string>> tagged;
    const std::vector<std::string> lines = SectionLines(roff, ".SH SUBCOMMANDS");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        static const std::regex TAG(R"re(^\.BI? ([a-z]+)(?: "([^"]*)")?$)re");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i + 1], m, TAG)) << lines[i + 1];
        std::istringstream words(m[2].str());
        std::vector<std::string>& positionals = tagged[m[1]];
        for (std::string word; words >> word;)
            positionals.push_back(word);
    }
    std::set<std::string> paragraphs;
    for (const auto& [name, positionals] : tagged)
        paragraphs.insert(name);
    EXPECT_EQ(paragraphs, RowNames());

    CLI::App app;
    const char* argv[] = {"tocklet-font", "--help"};
    EXPECT_THROW(tocklet::font_tool::Parse(app, 2, argv), CLI::CallForHelp);
    for (const Subcommand& row : Subcommands()) {
        std::vector<std::string> positionals;
        for (const CLI::Option* option : app.get_subcommand(row.name)->get_options()) {
            if (option->get_positional()) positionals.push_back(option->get_name());
        }
        EXPECT_EQ(tagged[row.name], positionals) << "the man page's paragraph on " << row.name;
    }
}

TEST_F(FontSubcommandsTest, TheCompletionsOfferEveryRowAndNothingElse) {
    const fs::path completions = SOURCE_DIR / "tools/completions";
    const auto words = [](const std::string& text) {
        std::set<std::string> set;
        std::istringstream in(text);
        for (std::string word; std::getline(in, word);)
            set.insert(word);
        return set;
    };
    // bash on "tocklet-font <TAB>".
    const ToolRun bash = Shell(
        "bash -c 'source \"$1\"; COMP_WORDS=(tocklet-font \"\"); COMP_CWORD=1; "
        "_tocklet_complete; printf \"%s\\n\" \"${COMPREPLY[@]}\"' _ '" +
        (completions / "tocklet.bash").string() + "'");
    ASSERT_EQ(bash.status, 0) << bash.err;
    EXPECT_EQ(words(bash.out), RowNames()) << "bash";
    // fish, which can be asked outright.
    // Its own settings folders, so that it leaves nothing in the user's.
    const ToolRun fish = Shell("XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                               "' XDG_DATA_HOME='" + (dir_ / "data").string() +
                               "' fish -c 'source \"$argv[1]\"; complete -C\"tocklet-font \"' '" +
                               (completions / "tocklet-font.fish").string() + "'");
    ASSERT_EQ(fish.status, 0) << fish.err;
    EXPECT_EQ(words(fish.out), RowNames()) << "fish";
}

}  // namespace
