// The window against the core: random valid scripts, each run by vornel-replay on the core alone
// and with --window on the real windows; the two runs must print the same, end with the same
// exit status and leave the same files (saved tapes, port and printer files).
//
//   window_differential REPLAY WORKDIR FIRST_SEED COUNT ACTIONS
//   window_differential --script SEED ACTIONS     (prints the script of one seed, made in the
//                                                  current folder, e.g. to time it by hand)
//
// A script is made action by action by the tests' script maker while the core's own session
// plays it, so that every action is valid where it stands. Each seed gives the same script on
// every run. A difference keeps the script in WORKDIR and names it; the program then fails.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "script_maker.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

using vornel::testing::ScriptAction;

// The script of one seed, played on the core as it grows; a line the core refuses ends it there.
std::string makeScript(unsigned long seed, int actions)
{
    std::ostringstream sink;
    vornel::replay::Session session(sink);
    std::ostringstream script;
    int lineNumber = 0;
    auto play = [&](const std::string& line) {
        script << line << "\n";
        try {
            session.run(line, ++lineNumber);
        } catch (const vornel::replay::ScriptError&) {
            return false;
        }
        return true;
    };
    vornel::testing::SeededChoices choices(seed);
    vornel::testing::ScriptMaker maker(choices, session, play,
                                       {{{ScriptAction::Typing, 28},
                                         {ScriptAction::Key, 6},
                                         {ScriptAction::Click, 14},
                                         {ScriptAction::Menu, 4},
                                         {ScriptAction::Precision, 4},
                                         {ScriptAction::Columns, 2},
                                         {ScriptAction::Select, 8},
                                         {ScriptAction::Caret, 3},
                                         {ScriptAction::EditCommand, 9},
                                         {ScriptAction::Search, 3},
                                         {ScriptAction::Save, 3},
                                         {ScriptAction::Load, 3},
                                         {ScriptAction::Print, 3},
                                         {ScriptAction::About, 1},
                                         {ScriptAction::Dump, 2},
                                         {ScriptAction::Clipboard, 4},
                                         {ScriptAction::Say, 1},
                                         {ScriptAction::Restart, 2},
                                         {ScriptAction::Close, 1}},
                                        {"s1", "s1.tap", "s2", "s2.tap"},
                                        {"s1.tap", "s2", "missing.tap", "printed.txt"},
                                        {}});
    if (choices.chance(70))
        maker.emit("port lpt1 p1.out");
    if (choices.chance(40))
        maker.emit("port lpt2 p2.out");
    if (choices.chance(70))
        maker.emit("printer printed.txt");
    for (int i = 0; i < actions && !maker.stopped(); ++i)
        maker.action();
    maker.emit("dump");
    return script.str();
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shellWord(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Runs the script in a fresh folder; returns its output followed by "exit N". What the run
// writes to its standard error is kept beside its output.
std::string runReplay(const std::string& replay, const std::string& mode, const fs::path& script,
                      const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path out = folder.parent_path() / (folder.filename().string() + ".out");
    const fs::path err = folder.parent_path() / (folder.filename().string() + ".err");
    const std::string command = "cd " + shellWord(folder) + " && " + shellWord(replay) + " " +
                                mode + " " + shellWord(script) + " > " + shellWord(out) + " 2> " +
                                shellWord(err);
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return readFile(out) + "exit " + std::to_string(code) + "\n";
}

std::map<std::string, std::string> filesIn(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

// The first line where two outputs part.
std::string firstDifference(const std::string& a, const std::string& b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ea = !std::getline(ia, la), eb = !std::getline(ib, lb);
        if (ea && eb)
            return "";
        if (ea || eb || la != lb)
            return "output line " + std::to_string(n) + ": core '" + (ea ? "<end>" : la) +
                   "', window '" + (eb ? "<end>" : lb) + "'";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--script") {
        std::cout << makeScript(std::stoul(argv[2]), std::stoi(argv[3]));
        return 0;
    }
    if (argc != 6) {
        std::cerr << "usage: window_differential REPLAY WORKDIR FIRST_SEED COUNT ACTIONS\n";
        return 2;
    }
    const std::string replay = fs::absolute(argv[1]).string();
    const fs::path work = fs::absolute(argv[2]);
    const unsigned long first = std::stoul(argv[3]);
    const int count = std::stoi(argv[4]);
    const int actions = std::stoi(argv[5]);
    fs::create_directories(work);

    int failures = 0;
    for (unsigned long seed = first; seed < first + static_cast<unsigned long>(count); ++seed) {
        const fs::path dir = work / ("seed-" + std::to_string(seed));
        fs::remove_all(dir);
        fs::create_directories(dir / "make");
        // The script is made where its files come and go, as they will in each run.
        const fs::path home = fs::current_path();
        fs::current_path(dir / "make");
        const std::string script = makeScript(seed, actions);
        fs::current_path(home);
        const fs::path scriptPath = dir / "script";
        std::ofstream(scriptPath, std::ios::binary) << script;

        const std::string core = runReplay(replay, "", scriptPath, dir / "core");
        const std::string window = runReplay(replay, "--window", scriptPath, dir / "window");
        std::string why = firstDifference(core, window);
        if (why.empty() && filesIn(dir / "core") != filesIn(dir / "window"))
            why = "the files the runs left differ";
        if (why.empty()) {
            fs::remove_all(dir);
            continue;
        }
        ++failures;
        const fs::path kept = work / ("differs-seed-" + std::to_string(seed) + ".script");
        fs::copy_file(scriptPath, kept, fs::copy_options::overwrite_existing);
        std::cout << "seed " << seed << ": the window differs from the core, " << why
                  << "\n  script kept: " << kept.string() << "\n  runs: " << dir.string() << "\n";
    }
    std::cout << count - failures << " of " << count
              << " scripts the same with and without --window\n";
    return failures == 0 ? 0 : 1;
}
