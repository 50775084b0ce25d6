// The window against the core: random valid scripts, each run by vornel-replay on the core alone
// and with --window on the real windows; the two runs must print the same, end with the same
// exit status and leave the same files (saved tapes, port and printer files).
//
//   window_differential REPLAY WORKDIR FIRST_SEED COUNT ACTIONS
//   window_differential --script SEED ACTIONS     (prints the script of one seed, made in the
//                                                  current folder, e.g. to time it by hand)
//
// A script is made action by action while the core's own session plays it, so that every action
// is valid where it stands: a line that is selected exists, a caret lies within the entry, an
// answer for the amount entry dialog is taken by a showing. Each seed gives the same script on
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

#include "session.h"

namespace fs = std::filesystem;

namespace {

// A small generator of our own, the same on every platform and library.
class Random {
public:
    explicit Random(unsigned long seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    unsigned long next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<unsigned long>(m_state);
    }
    // 0 .. n-1
    int below(int n)
    {
        return n <= 0 ? 0 : static_cast<int>(next() % static_cast<unsigned long>(n));
    }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, std::size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

private:
    unsigned long long m_state;
};

const char* const kButtons[] = {
    "btn0",         "btn1",         "btn2",
    "btn3",         "btn4",         "btn5",
    "btn6",         "btn7",         "btn8",
    "btn9",         "btnDecimal",   "btnPlus",
    "btnMinus",     "btnMultiply",  "btnDivide",
    "btnEnter",     "ItogButton",   "SpaceButton",
    "btnClear",     "btnBackSpace", "ClearTapeButton",
    "RewindButton", "DelButton",
};
const char* const kKeyNames[] = {"Enter", "Space", "Backspace", "Esc", "a", ",", "#1", "#200", "="};

// The script being made, played on the core as it grows.
class ScriptMaker {
public:
    explicit ScriptMaker(unsigned long seed) : m_random(seed), m_session(m_sink) {}

    std::string make(int actions)
    {
        if (m_random.chance(70))
            emit("port lpt1 p1.out");
        if (m_random.chance(40))
            emit("port lpt2 p2.out");
        if (m_random.chance(70))
            emit("printer printed.txt");
        for (int i = 0; i < actions && !m_stopped; ++i)
            action();
        emit("dump");
        return m_script.str();
    }

private:
    // Adds one line and plays it; a line the core refuses ends the script there.
    void emit(const std::string& line)
    {
        if (m_stopped)
            return;
        m_script << line << "\n";
        ++m_lineNumber;
        try {
            m_session.run(line, m_lineNumber);
        } catch (const vornel::replay::ScriptError&) {
            m_stopped = true;
        }
        if (m_session.closed())
            m_stopped = true;
    }
    std::size_t lines() const { return m_session.form().tape().count(); }
    // Whether the last action showed the amount entry dialog.
    bool editFormShown()
    {
        const std::string out = m_sink.str();
        const bool shown = out.find("dialog EditForm", m_seen) != std::string::npos;
        m_seen = out.size();
        return shown;
    }

    std::string digits(int most)
    {
        std::string s;
        const int n = 1 + m_random.below(most);
        for (int i = 0; i < n; ++i)
            s += static_cast<char>('0' + m_random.below(10));
        if (m_random.chance(30))
            s += "." + std::to_string(m_random.below(100));
        return s;
    }

    // What the user does in one showing of the amount entry dialog: some editing, then
    // (mostly) a token that ends the showing.
    std::string editFormAnswer()
    {
        static const char* const kEditing[] = {"Delete",    "Home",      "End", "Left", "Right",
                                               "SelectAll", "Backspace", "x",   ",",    "#0"};
        static const char* const kEnding[] = {"Enter", "+",   "-",   "*",    "/",        "Plus",
                                              "Minus", "Mul", "Div", "Exit", "CloseBox", "Esc"};
        std::string line = "editform";
        const int n = m_random.below(4);
        for (int i = 0; i < n; ++i)
            line += " " + (m_random.chance(60) ? digits(6) : std::string(m_random.pick(kEditing)));
        if (m_random.chance(90))
            line += std::string(" ") + m_random.pick(kEnding);
        return line;
    }

    void selectSomeLine()
    {
        if (lines() > 0)
            emit("select " + std::to_string(m_random.below(static_cast<int>(lines()))));
    }

    // A command that may show the amount entry dialog, with an answer for it; an answer that
    // no showing took is taken by a Search.
    void dialogCommand(const std::string& command)
    {
        editFormShown();
        emit(editFormAnswer());
        emit(command);
        if (!editFormShown())
            emit("menu Search1");
    }

    void print()
    {
        const int destination = m_random.below(3);
        emit("printto " + std::to_string(destination));
        if (destination == 0 && m_random.chance(85))
            emit(m_random.chance(80) ? "printok" : "printcancel");
        emit(m_random.chance(50) ? "click btnPrint" : "menu Print1");
    }

    // Undo, Redo, and copy and paste with what another program put on the clipboard.
    void undoOrClipboard()
    {
        switch (m_random.below(7)) {
        case 0:
        case 1:
            emit(m_random.chance(60) ? "menu Undo1" : "menu Redo1");
            break;
        case 2:
            emit(m_random.chance(50) ? "menu CopyTape1" : "menu CopyAmounts1");
            emit("showclipboard");
            break;
        case 3:
            emit("copy");
            emit("showclipboard");
            break;
        case 4:
        case 5:
            emit("clipboard " + std::string(m_random.chance(20) ? "-" : "") + digits(4) +
                 (m_random.chance(40) ? "." + digits(3) : "") + (m_random.chance(20) ? "x" : ""));
            emit("paste");
            break;
        default:
            emit("clipboard " + digits(3) + "\\n" + digits(5) +
                 (m_random.chance(30) ? "\\nabc" : ""));
            emit("menu PasteAmounts1");
            break;
        }
    }

    void action()
    {
        const int roll = m_random.below(100);
        if (roll < 28) {
            std::string keys;
            static const char kTyped[] = "0123456789012345678901234567890..+-*/=++";
            const int n = 1 + m_random.below(6);
            for (int i = 0; i < n; ++i)
                keys += kTyped[m_random.below(static_cast<int>(sizeof kTyped) - 1)];
            emit("keys " + keys);
        } else if (roll < 34) {
            emit(std::string("key ") + m_random.pick(kKeyNames));
            // Now and then a long run of amounts, so that the tape outgrows its view and a
            // line is selected after scrolling.
            if (m_random.chance(25)) {
                std::string keys;
                const int n = 10 + m_random.below(30);
                for (int i = 0; i < n; ++i)
                    keys += std::to_string(m_random.below(1000)) + "+";
                emit("keys " + keys);
            }
        } else if (roll < 50) {
            emit(std::string("click ") + m_random.pick(kButtons));
        } else if (roll < 54) {
            emit("precision " + std::to_string(m_random.below(3)));
        } else if (roll < 56) {
            emit("columns " + std::to_string(m_random.below(3)));
        } else if (roll < 64) {
            selectSomeLine();
        } else if (roll < 67) {
            const int length = static_cast<int>(m_session.entryText().size());
            const int p = m_random.below(length + 1);
            const int l = m_random.below(length - p + 1);
            emit("caret " + std::to_string(p) +
                 (l > 0 || m_random.chance(50) ? " " + std::to_string(l) : ""));
        } else if (roll < 74) {
            selectSomeLine();
            static const char* const kCommands[] = {"click EditButton", "menu Edit2",
                                                    "click InsertButton", "menu Insert1"};
            dialogCommand(m_random.pick(kCommands));
        } else if (roll < 78) {
            selectSomeLine();
            emit(m_random.chance(50) ? "click DelButton" : "menu Delete1");
        } else if (roll < 80) {
            selectSomeLine();
            static const char* const kCommands[] = {"click RewindButton", "menu Rewind1",
                                                    "click ClearTapeButton", "menu CleearTape1"};
            emit(m_random.pick(kCommands));
        } else if (roll < 83) {
            dialogCommand("menu Search1");
        } else if (roll < 85) {
            emit("menu Searchagain1");
        } else if (roll < 88) {
            const std::string file =
                "s" + std::to_string(1 + m_random.below(2)) + (m_random.chance(50) ? ".tap" : "");
            emit(m_random.chance(85) ? "savefile " + file : "filecancel");
            emit(m_random.chance(50) ? "click SaveButton" : "menu Save1");
        } else if (roll < 91) {
            static const char* const kFiles[] = {"s1.tap", "s2", "missing.tap", "printed.txt"};
            emit(m_random.chance(85) ? std::string("openfile ") + m_random.pick(kFiles)
                                     : "filecancel");
            emit(m_random.chance(50) ? "click LoadButton" : "menu Load1");
        } else if (roll < 94) {
            print();
        } else if (roll < 95) {
            emit("menu About1");
        } else if (roll < 97) {
            emit("dump");
        } else if (roll < 99) {
            undoOrClipboard();
        } else {
            emit(m_random.chance(80) ? "say next"
                                     : (m_random.chance(50) ? "close" : "click OffButton"));
        }
    }

    Random m_random;
    std::ostringstream m_sink;
    std::size_t m_seen = 0;
    vornel::replay::Session m_session;
    std::ostringstream m_script;
    int m_lineNumber = 0;
    bool m_stopped = false;
};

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
        std::cout << ScriptMaker(std::stoul(argv[2])).make(std::stoi(argv[3]));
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
        const std::string script = ScriptMaker(seed).make(actions);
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
