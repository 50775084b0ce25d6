// Random valid vornel-replay scripts, action by action, for the tests that play many of them:
// the window's differential test, the undo property and the script fuzzer. Each action is made
// valid where it stands from the state of a core session that plays the script as it grows (a
// line that is selected exists, a caret lies within the entry, an answer for a dialog comes just
// before the command that shows it and is taken). The buttons and menu items come from the
// program's tables of controls and menu items; the commands that show a dialog or close the
// window come only with their answers, in actions of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session.h"

namespace vornel::testing {

// Where the maker's choices come from.
class Choices {
public:
    virtual ~Choices() = default;
    virtual unsigned next() = 0;
    // 0 .. n-1
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // The content of a file that a script loads: up to `most` bytes.
    virtual std::string bytes(std::size_t most);
};

// A small generator of our own, the same on every platform and library: each seed gives the
// same script on every run.
class SeededChoices : public Choices {
public:
    explicit SeededChoices(unsigned long seed) : m_state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    unsigned next() override;

private:
    unsigned long long m_state;
};

// A fuzzer's input: each choice is its next byte (0 once it is used up), a file's content the
// next bytes as they stand.
class ByteChoices : public Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    unsigned next() override { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string bytes(std::size_t most) override;
    bool usedUp() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

enum class ScriptAction {
    Typing, // `keys` with digits and operators, or an amount
    Key,    // `key` with a character name, now and then a long run of amounts after it
    Click,  // a button that shows no dialog
    Menu,   // a menu item that shows no dialog
    Precision,
    Columns,
    Select,
    Caret,
    EditCommand, // Edit or Insert on a selected line, with an answer for the amount dialog
    Search,      // Search, with an answer for the amount dialog
    Save,
    Load,
    Print,
    About,
    Dump,
    Clipboard, // another program's text on the clipboard, then a paste, or a copy
    Say,
    Close,   // the close box or Off
    Restart, // `restart` or `crash`, now and then Reopen last tape after it
};

// What a maker makes: the actions with their weights, and the files its scripts use.
struct ScriptMix {
    std::vector<std::pair<ScriptAction, int>> weights;
    std::vector<std::string> saveFiles;
    std::vector<std::string> openFiles;
    // A file that a Load writes first, its content from the choices; none when empty.
    std::string inputFile;
};

class ScriptMaker {
public:
    // Plays one line on the session the maker reads; false stops the script there.
    using Play = std::function<bool(const std::string& line)>;

    ScriptMaker(Choices& choices, const vornel::replay::Session& session, Play play, ScriptMix mix);

    // One action, chosen by the mix's weights; nothing once the script has stopped.
    void action();
    void action(ScriptAction kind);
    // A line that the maker's choices do not make (the devices at the start, a last `dump`).
    void emit(const std::string& line);
    bool stopped() const { return m_stopped; }

private:
    std::string digits(int most);
    std::string amount();
    std::string editFormAnswer();
    void selectSomeLine();
    void dialogCommand(const std::string& command);
    std::string pick(const std::vector<std::string>& items);
    std::string command(ScriptAction kind);

    Choices& m_choices;
    const vornel::replay::Session& m_session;
    Play m_play;
    ScriptMix m_mix;
    int m_totalWeight = 0;
    bool m_stopped = false;
};

} // namespace vornel::testing
