// The program's command line: an optional tape file to start with, --help and --version, and
// Qt's own options (-platform, -style, ...), which are left for QApplication to take. It is read
// before QApplication exists, so that --help and --version work without a display.
#pragma once

#include <optional>
#include <string>

namespace vornel::app {

struct CommandLine {
    enum class Action {
        Start,   // show the window, with `file` loaded when one is named
        Help,    // print the help and end with 0
        Version, // print the version and end with 0
        Refuse,  // print `problem` and the usage, and end with 2
    };
    Action action = Action::Start;
    // The tape file named, when one is (an empty name too, which Load then refuses).
    std::optional<std::string> file;
    // -platform names Qt's platform itself, so no display needs to be named in the environment.
    bool platformNamed = false;
    // --reopen: the last tape reopened at the start, unless a file is named, which wins.
    bool reopen = false;
    // --no-journal: the session keeps no journal.
    bool noJournal = false;
    std::string problem;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// What the program prints for --help and --version, and for an option it refuses (with the
// problem on a line of its own before it).
std::string helpText();
std::string versionText();
std::string refusalText(const std::string& problem);

// Prints what the command line asks for and returns the exit status, or -1 when the program is
// to start its window.
int answerCommandLine(const CommandLine& commandLine);

} // namespace vornel::app
