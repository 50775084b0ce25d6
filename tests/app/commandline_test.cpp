// The command line as the program reads it before Qt: the tape file, --help and --version, Qt's
// own options passed over with their values, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commandline.h"

using vornel::app::CommandLine;
using vornel::app::parseCommandLine;

namespace {

// One row of the table below: the arguments given and what parseCommandLine() must make of them.
// The name becomes the end of the test's own name, so it must be unique and hold only letters,
// digits and underscores.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> args; // after the program's name
    CommandLine::Action action;
    // The marker keeps "no file" apart from a file named by an empty argument, which the row
    // an_empty_file_name expects as "". A Refuse row's value here is not compared.
    std::string file; // "(none)" when no file is named
    // main() skips its check for a display when this is set, so a row with -platform and its value
    // expects true.
    bool platformNamed;
    // Compared in every row, so the empty text in a Start, Help or Version row demands that no
    // problem is reported.
    std::string problem;
};

constexpr auto Start = CommandLine::Action::Start;
constexpr auto Help = CommandLine::Action::Help;
constexpr auto Version = CommandLine::Action::Version;
constexpr auto Refuse = CommandLine::Action::Refuse;

const CommandLineCase kCases[] = {
    {"nothing", {}, Start, "(none)", false, ""},
    {"an_empty_file_name", {""}, Start, "", false, ""},
    {"a_file", {"week.tap"}, Start, "week.tap", false, ""},
    {"help", {"--help"}, Help, "(none)", false, ""},
    {"help_short", {"-h"}, Help, "(none)", false, ""},
    {"version", {"--version"}, Version, "(none)", false, ""},
    {"version_short", {"-v"}, Version, "(none)", false, ""},
    {"help_before_a_file", {"week.tap", "--help"}, Help, "week.tap", false, ""},
    {"help_wins_over_version", {"--version", "--help"}, Help, "(none)", false, ""},
    {"platform", {"-platform", "offscreen"}, Start, "(none)", true, ""},
    {"platform_two_dashes_and_a_file",
     {"--platform", "offscreen", "a.tap"},
     Start,
     "a.tap",
     true,
     ""},
    {"style_value_is_no_file", {"-style", "fusion", "a.tap"}, Start, "a.tap", false, ""},
    {"style_attached", {"-style=fusion"}, Start, "(none)", false, ""},
    {"display", {"-display", ":1", "a.tap"}, Start, "a.tap", false, ""},
    {"qt_flag", {"-reverse", "a.tap"}, Start, "a.tap", false, ""},
    {"double_dash_ends_the_options", {"--", "-odd.tap"}, Start, "-odd.tap", false, ""},
    {"a_lone_dash_is_a_file_name", {"-"}, Start, "-", false, ""},
    {"unknown_long", {"--frobnicate"}, Refuse, "", false, "vornel: unknown option '--frobnicate'"},
    {"unknown_short", {"-x", "a.tap"}, Refuse, "", false, "vornel: unknown option '-x'"},
    {"unknown_after_help",
     {"--help", "--frobnicate"},
     Refuse,
     "",
     false,
     "vornel: unknown option '--frobnicate'"},
    {"qt_flag_with_a_value",
     {"-reverse=1"},
     Refuse,
     "",
     false,
     "vornel: unknown option '-reverse=1'"},
    {"platform_value_attached_is_not_qts",
     {"-platform=offscreen"},
     Refuse,
     "",
     false,
     "vornel: unknown option '-platform=offscreen'"},
    {"platform_without_its_value",
     {"-platform"},
     Refuse,
     "",
     false,
     "vornel: option '-platform' needs a value"},
    {"two_files",
     {"a.tap", "b.tap"},
     Refuse,
     "a.tap",
     false,
     "vornel: only one tape file can be named ('a.tap' and 'b.tap')"},
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

} // namespace

TEST_P(CommandLineTest, is_read)
{
    const CommandLineCase& c = GetParam();
    // The program's name comes first, as in a real argv, so {"a.tap", "b.tap"} is passed with a
    // count of 3. No null pointer follows the last argument, so the parser has to stop by the
    // count.
    std::vector<const char*> argv{"vornel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandLine got = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(got.action, c.action);
    // After a refusal only the action and the problem matter; what was gathered before the bad
    // argument is left unchecked.
    if (c.action != Refuse) {
        EXPECT_EQ(got.file.value_or("(none)"), c.file);
        EXPECT_EQ(got.platformNamed, c.platformNamed);
    }
    EXPECT_EQ(got.problem, c.problem);
}

// The generator puts the row's name in place of an index, so a failure reads as
// Arguments/CommandLineTest.is_read/two_files.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTexts, refusal_names_the_problem_then_the_usage)
{
    EXPECT_EQ(vornel::app::refusalText("vornel: unknown option '-x'"),
              "vornel: unknown option '-x'\n"
              "Usage: vornel [Qt options] [FILE.tap]\n"
              "Try 'vornel --help' for more.\n");
    // Searching backwards from position 0 can match only at the very start: the result is 0 when
    // the help text begins with the usage line and npos otherwise.
    EXPECT_EQ(vornel::app::helpText().rfind("Usage: vornel [Qt options] [FILE.tap]\n", 0), 0u);
}

// --reopen and --no-journal, alone and with a file, which the program lets win over --reopen.
TEST(CommandLine, reopen_and_no_journal_are_read_beside_a_file)
{
    struct Case {
        std::vector<const char*> args;
        bool reopen;
        bool noJournal;
        // Null when the row expects no file at all.
        const char* file;
    };
    // The fourth row expects both flags set, since the parser reports each as given and leaves the
    // choice between them to its caller. In the last row "--" has ended the options, so "--reopen"
    // is a file name and its flag stays false.
    const Case cases[] = {
        {{"--reopen"}, true, false, nullptr},
        {{"--no-journal"}, false, true, nullptr},
        {{"--reopen", "week.tap"}, true, false, "week.tap"},
        {{"week.tap", "--no-journal", "--reopen"}, true, true, "week.tap"},
        {{"--", "--reopen"}, false, false, "--reopen"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"vornel"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(line.action, CommandLine::Action::Start);
        EXPECT_EQ(line.reopen, c.reopen);
        EXPECT_EQ(line.noJournal, c.noJournal);
        EXPECT_EQ(line.file.has_value(), c.file != nullptr);
        // A failed EXPECT does not leave the test, so the optional may be empty here although a
        // file was expected. The mismatch is already reported above, and reading an empty optional
        // would be undefined.
        if (c.file && line.file)
            EXPECT_EQ(*line.file, c.file);
    }
}
