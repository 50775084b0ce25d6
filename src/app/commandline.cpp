// The command line, read before Qt sees it. Qt takes its own options out of the arguments when
// QApplication is made; here they are only passed over, each with its value, so that what is
// left is the tape file. Qt writes its options with one dash or two and a value either as the
// next argument or after "=".
#include "app/commandline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#ifndef VORNEL_VERSION
// Turns the raw arguments into a CommandLine and answers those that need no window.
// parseCommandLine walks the arguments once; answerCommandLine then acts on the resulting action,
// taking its words from the three text functions. A refusal ends the walk at once, while help and
// version are only noted and settled after the last argument, so an unknown option wins over
// --help. VORNEL_VERSION must be a string literal, because versionText joins it to its neighbours
// at compile time.
#define VORNEL_VERSION "unknown"
#endif

namespace vornel::app {

namespace {

// QGuiApplication's, QApplication's and the X11 platform's options that take a value.
constexpr std::array<std::string_view, 14> kQtValueOptions = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowtitle",    "title",
    "qwindowicon",     "icon",
    "display",         "session",
    "style",           "stylesheet"};
// Those that Qt also takes as "-name=value".
constexpr std::array<std::string_view, 3> kQtAttachedValueOptions = {"session", "style",
                                                                     "stylesheet"};
// Those that take none.
constexpr std::array<std::string_view, 6> kQtFlagOptions = {"reverse", "widgetcount", "testability",
                                                            "nograb",  "dograb",      "sync"};

// The match is exact and case-sensitive; N is deduced, so one function serves tables of different
// lengths.
template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr std::string_view kUsage = "Usage: vornel [Qt options] [FILE.tap]\n";

} // namespace

// The walk starts at 1 because argv[0] is the program's name. The array is only read, so Qt's
// options are still in it afterwards.
CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine result;
    // Returns a copy of the result with what was gathered so far. The problem carries no line
    // break; refusalText adds it.
    auto refuse = [&result](std::string problem) {
        result.action = CommandLine::Action::Refuse;
        result.problem = std::move(problem);
        return result;
    };
    bool optionsEnded = false;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        // A lone "-" is too short to be an option and counts as a file name, as does everything
        // after "--": "-- -x.tap" names the file "-x.tap".
        const bool option = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!option) {
            // This tests whether a name was given, not whether it is empty, so an empty name
            // followed by another is refused too.
            if (result.file)
                return refuse("vornel: only one tape file can be named ('" + *result.file +
                              "' and '" + std::string(arg) + "')");
            result.file = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "-v" || arg == "--version") {
            version = true;
            continue;
        }
        // The program's own long options need both dashes: "-reopen" falls through to the Qt
        // tables and is refused as unknown.
        if (arg == "--reopen") {
            result.reopen = true;
            continue;
        }
        if (arg == "--no-journal") {
            result.noJournal = true;
            continue;
        }
        // One or two dashes are dropped, then anything from "=" on: "--style=fusion" becomes
        // "style=fusion" and then "style".
        std::string_view name = arg.substr(arg.size() > 2 && arg[1] == '-' ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        if (valueAttached)
            name = name.substr(0, equals);
        // "-style=fusion" passes here, but "-platform=offscreen" does not: it matches no later
        // test either and ends as an unknown option.
        if (among(kQtValueOptions, name) &&
            (!valueAttached || among(kQtAttachedValueOptions, name))) {
            if (!valueAttached) {
                if (i + 1 >= argc)
                    return refuse("vornel: option '" + std::string(arg) + "' needs a value");
                // The value is skipped unread, so in "-title --help" the second word is a title
                // and not a request for help.
                ++i;
            }
            if (name == "platform")
                result.platformNamed = true;
            continue;
        }
        // A flag with a value attached, such as "-sync=1", is refused.
        if (among(kQtFlagOptions, name) && !valueAttached)
            continue;
        return refuse("vornel: unknown option '" + std::string(arg) + "'");
    }
    // Help wins when both help and version were asked for.
    if (help)
        result.action = CommandLine::Action::Help;
    else if (version)
        result.action = CommandLine::Action::Version;
    return result;
}

std::string helpText()
{
    return std::string(kUsage) +
           "An adding machine with a paper tape.\n"
           "\n"
           "  FILE.tap        start with this tape file loaded, as File > Load loads it\n"
           "  --reopen        start with the last tape reopened, as File > Reopen last tape\n"
           "                  does (a FILE.tap named as well wins over it)\n"
           "  --no-journal    keep no journal of this session on the disk\n"
           "  -h, --help      print this help and exit\n"
           "  -v, --version   print the version and exit\n"
           "\n"
           "Qt's options, such as -platform offscreen or -style fusion, are passed to Qt.\n";
}

std::string versionText()
{
    return "vornel " VORNEL_VERSION "\n";
}

std::string refusalText(const std::string& problem)
{
    return problem + "\n" + std::string(kUsage) + "Try 'vornel --help' for more.\n";
}

int answerCommandLine(const CommandLine& commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fputs(helpText().c_str(), stdout);
        // Output is buffered, so a write error may show only at the flush; it then turns the exit
        // status into 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Version:
        std::fputs(versionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Refuse:
        std::fputs(refusalText(commandLine.problem).c_str(), stderr);
        return 2;
    case CommandLine::Action::Start:
        break;
    }
    // Reached for Start only; -1 differs from the statuses 0, 1 and 2 returned above.
    return -1;
}

} // namespace vornel::app
