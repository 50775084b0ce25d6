// The random script maker.
#include "script_maker.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/controls.h"
#include "script_error.h"

namespace vornel::testing {

namespace {

// The commands that show a dialog or close the window, as a button and as a menu item.
struct DialogCommand {
    // The kind under which command() picks this row; several rows may share one, as the two of
    // EditCommand do.
    ScriptAction action;
    // Empty when the command has no button, as for Search1 and About1; command() then offers the
    // menu item alone.
    std::optional<Control> button;
    std::optional<MenuItem> item;
};

// Both the filter of the plain lists and the source of command(): a row added here leaves the
// plain clicks and menu picks and is reached through its action instead.
const DialogCommand kDialogCommands[] = {
    {ScriptAction::EditCommand, Control::EditButton, MenuItem::Edit2},
    {ScriptAction::EditCommand, Control::InsertButton, MenuItem::Insert1},
    {ScriptAction::Search, std::nullopt, MenuItem::Search1},
    {ScriptAction::Save, Control::SaveButton, MenuItem::Save1},
    {ScriptAction::Load, Control::LoadButton, MenuItem::Load1},
    {ScriptAction::Print, Control::btnPrint, MenuItem::Print1},
    {ScriptAction::About, std::nullopt, MenuItem::About1},
    {ScriptAction::Close, Control::OffButton, MenuItem::Exit1},
};

bool showsDialog(Control c)
{
    // An empty button compares unequal to every control, so the rows without a button match
    // nothing here.
    return std::any_of(std::begin(kDialogCommands), std::end(kDialogCommands),
                       [c](const DialogCommand& d) { return d.button == c; });
}

bool showsDialog(MenuItem m)
{
    return std::any_of(std::begin(kDialogCommands), std::end(kDialogCommands),
                       [m](const DialogCommand& d) { return d.item == m; });
}

// The buttons and menu items that show no dialog, by their names in the program's tables.
const std::vector<std::string>& plainButtons()
{
    // Built once, on the first call, in the order of the Control values. That order is part of
    // what a seed means, since pick() chooses by position.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < kControlCount; ++i) {
            const auto c = static_cast<Control>(i);
            if (isButton(c) && !showsDialog(c))
                n.emplace_back(controlName(c));
        }
        return n;
    }();
    return names;
}

const std::vector<std::string>& plainMenuItems()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < kMenuItemCount; ++i) {
            const auto m = static_cast<MenuItem>(i);
            if (!showsDialog(m))
                n.emplace_back(menuItemName(m));
        }
        return n;
    }();
    return names;
}

const std::vector<std::string> kKeyNames = {"Enter", "Space", "Backspace", "Esc", "a", ",", "#1",
                                            "#200",  "=",     "+",         "-",   "*", "/"};

} // namespace

std::string Choices::bytes(std::size_t most)
{
    // The length is drawn first, from 0 to most, and then one choice is spent on each byte, of
    // which the low eight bits are kept.
    std::string s(static_cast<std::size_t>(below(static_cast<int>(most) + 1)), '\0');
    for (char& c : s)
        c = static_cast<char>(next());
    return s;
}

unsigned SeededChoices::next()
{
    // A xorshift step: the same state gives the same sequence, which makes a seed repeatable. A
    // state of zero would stay zero for good, so it must start as something else.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return static_cast<unsigned>(m_state);
}

std::string ByteChoices::bytes(std::size_t most)
{
    // Takes the bytes as they stand, with no choice spent on a length: most of them, or what is
    // left, which is an empty string at the end of the data. The subtraction relies on m_at not
    // passing m_size.
    const std::size_t n = std::min<std::size_t>(most, m_size - m_at);
    std::string s(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return s;
}

ScriptMaker::ScriptMaker(Choices& choices, const vornel::replay::Session& session, Play play,
                         ScriptMix mix)
    : m_choices(choices), m_session(session), m_play(std::move(play)), m_mix(std::move(mix))
{
    // Reads m_mix and not the parameter, which has been moved from. The sum is the range of the
    // roll in action().
    for (const auto& [kind, weight] : m_mix.weights)
        m_totalWeight += weight;
}

void ScriptMaker::emit(const std::string& line)
{
    // Once stopped, the remaining lines of an action under way are dropped, so the actions can
    // emit several lines without checking between them.
    if (m_stopped)
        return;
    // The line is played before closed() is asked, because it may itself be the one that closes
    // the session.
    if (!m_play(line) || m_session.closed())
        m_stopped = true;
}

std::string ScriptMaker::pick(const std::vector<std::string>& items)
{
    // The list must not be empty: there would be no index to choose.
    return items[static_cast<std::size_t>(m_choices.below(static_cast<int>(items.size())))];
}

std::string ScriptMaker::digits(int most)
{
    std::string s;
    const int n = 1 + m_choices.below(most);
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + m_choices.below(10));
    // The fraction is a number from 0 to 99 without padding, so 5 gives ".5" and not ".05".
    if (m_choices.chance(30))
        s += "." + std::to_string(m_choices.below(100));
    return s;
}

std::string ScriptMaker::amount()
{
    return (m_choices.chance(15) ? "-" : "") + digits(5);
}

// What the user does in one showing of the amount entry dialog: some editing, then (mostly) a
// token that ends the showing.
std::string ScriptMaker::editFormAnswer()
{
    static const std::vector<std::string> kEditing = {
        "Delete", "Home", "End", "Left", "Right", "SelectAll", "Backspace", "x", ",", "#0"};
    static const std::vector<std::string> kEnding = {
        "Enter", "+", "-", "*", "/", "Plus", "Minus", "Mul", "Div", "Exit", "CloseBox", "Esc"};
    std::string line = "editform";
    const int n = m_choices.below(4);
    // Up to three editing tokens, each more often an amount than a key.
    for (int i = 0; i < n; ++i)
        line += " " + (m_choices.chance(60) ? digits(6) : pick(kEditing));
    // About one answer in ten has no ending token, so that a showing left open is tried too.
    if (m_choices.chance(90))
        line += " " + pick(kEnding);
    return line;
}

void ScriptMaker::selectSomeLine()
{
    // Counted on the live session, which has played every line so far, so the index is valid at
    // this point of the script. An empty tape emits nothing.
    const std::size_t lines = m_session.form().tape().count();
    if (lines > 0)
        emit("select " + std::to_string(m_choices.below(static_cast<int>(lines))));
}

// A command that may show the amount entry dialog, with an answer for it; an answer that no
// showing took is taken by a Search.
void ScriptMaker::dialogCommand(const std::string& command)
{
    // The answer goes first, since it must be waiting when the command shows the dialog.
    emit(editFormAnswer());
    emit(command);
    if (m_session.queuedAnswers() != 0)
        emit("menu Search1");
}

// The button or the menu item of one of the commands that show a dialog.
std::string ScriptMaker::command(ScriptAction kind)
{
    // Only for kinds that have a row in the table; another would leave this list empty for pick().
    // EditCommand gathers four commands, Search one.
    std::vector<std::string> commands;
    for (const DialogCommand& d : kDialogCommands)
        if (d.action == kind) {
            if (d.button)
                commands.push_back("click " + std::string(controlName(*d.button)));
            if (d.item)
                commands.push_back("menu " + std::string(menuItemName(*d.item)));
        }
    return pick(commands);
}

void ScriptMaker::action()
{
    // Walks the weights, taking each one passed off the roll. With Typing 28 and Key 6 first, a
    // roll of 30 passes Typing, becomes 2 and falls on Key.
    int roll = m_choices.below(m_totalWeight);
    for (const auto& [kind, weight] : m_mix.weights) {
        if (roll < weight) {
            action(kind);
            return;
        }
        roll -= weight;
    }
}

void ScriptMaker::action(ScriptAction kind)
{
    switch (kind) {
    case ScriptAction::Typing:
        if (m_choices.chance(50)) {
            // Repeats set the odds: 31 of the 40 characters are digits and 3 are "+". The index
            // range leaves out the terminating null.
            static const char kTyped[] = "0123456789012345678901234567890..+-*/=++";
            std::string keys;
            const int n = 1 + m_choices.below(6);
            for (int i = 0; i < n; ++i)
                keys += kTyped[m_choices.below(static_cast<int>(sizeof kTyped) - 1)];
            emit("keys " + keys);
        } else {
            emit("keys " + amount());
        }
        break;
    case ScriptAction::Key:
        emit("key " + pick(kKeyNames));
        // Now and then a long run of amounts, so that the tape outgrows its view and a line
        // is selected after scrolling.
        if (m_choices.chance(15)) {
            std::string keys;
            const int n = 10 + m_choices.below(30);
            for (int i = 0; i < n; ++i)
                keys += std::to_string(m_choices.below(1000)) + "+";
            emit("keys " + keys);
        }
        break;
    case ScriptAction::Click:
        emit("click " + pick(plainButtons()));
        break;
    case ScriptAction::Menu:
        emit("menu " + pick(plainMenuItems()));
        break;
    case ScriptAction::Precision:
        emit("precision " + std::to_string(m_choices.below(3)));
        break;
    case ScriptAction::Columns:
        emit("columns " + std::to_string(m_choices.below(3)));
        break;
    case ScriptAction::Select:
        selectSomeLine();
        break;
    case ScriptAction::Caret: {
        const int length = static_cast<int>(m_session.entryText().size());
        // The start may be the end of the text, and the length stays within what follows it: with
        // 5 characters and a start of 3, it is 0 to 2. A zero length is written out half the time
        // and otherwise left off.
        const int p = m_choices.below(length + 1);
        const int l = m_choices.below(length - p + 1);
        emit("caret " + std::to_string(p) +
             (l > 0 || m_choices.chance(50) ? " " + std::to_string(l) : ""));
        break;
    }
    case ScriptAction::EditCommand:
        selectSomeLine();
        dialogCommand(command(kind));
        break;
    case ScriptAction::Search:
        dialogCommand(command(kind));
        break;
    case ScriptAction::Save:
        // The file answer comes before the command that asks for it. An empty list of names always
        // gives a cancel.
        emit(m_choices.chance(85) && !m_mix.saveFiles.empty() ? "savefile " + pick(m_mix.saveFiles)
                                                              : "filecancel");
        emit(command(kind));
        break;
    case ScriptAction::Load: {
        // A copy, so that the input file's name is added for this load alone and does not pile up
        // in the mix.
        std::vector<std::string> files = m_mix.openFiles;
        if (!m_mix.inputFile.empty()) {
            // A file whose bytes are the next choices.
            const std::string content = m_choices.bytes(4 * 255);
            // Written straight to disk and not through emit(), so the script carries the file's
            // name but not its contents.
            if (FILE* f = std::fopen(m_mix.inputFile.c_str(), "wb")) {
                std::fwrite(content.data(), 1, content.size(), f);
                std::fclose(f);
            }
            files.push_back(m_mix.inputFile);
        }
        emit(m_choices.chance(85) && !files.empty() ? "openfile " + pick(files) : "filecancel");
        emit(command(kind));
        break;
    }
    case ScriptAction::Print: {
        const int destination = m_choices.below(3);
        emit("printto " + std::to_string(destination));
        // Only destination 0 gets a dialog answer: about 68 in 100 accept, 17 cancel and 15 queue
        // none.
        if (destination == 0 && m_choices.chance(85))
            emit(m_choices.chance(80) ? "printok" : "printcancel");
        emit(command(kind));
        break;
    }
    case ScriptAction::About:
        emit(command(kind));
        break;
    case ScriptAction::Dump:
        emit("dump");
        break;
    case ScriptAction::Clipboard:
        switch (m_choices.below(4)) {
        case 0:
            emit("copy");
            emit("showclipboard");
            break;
        case 1:
            // Not always an amount: digits() may bring its own point, so "12.5" followed by ".3"
            // gives two points, and an "x" may end it.
            emit("clipboard " + std::string(m_choices.chance(20) ? "-" : "") + digits(4) +
                 (m_choices.chance(40) ? "." + digits(3) : "") + (m_choices.chance(20) ? "x" : ""));
            emit("paste");
            break;
        case 2:
            // The line break is written as a backslash and an n, which keeps the command on one
            // script line.
            emit("clipboard " + digits(3) + "\\n" + amount() +
                 (m_choices.chance(30) ? "\\nabc" : ""));
            emit("menu PasteAmounts1");
            break;
        default:
            emit(m_choices.chance(50) ? "menu CopyTape1" : "menu CopyAmounts1");
            emit("showclipboard");
            break;
        }
        break;
    case ScriptAction::Say:
        emit("say next");
        break;
    case ScriptAction::Close:
        // When this closes the session, emit() stops the maker and the script takes no further
        // action.
        emit(m_choices.chance(50) ? "close" : command(kind));
        break;
    case ScriptAction::Restart:
        emit(m_choices.chance(50) ? "restart" : "crash");
        if (m_choices.chance(50))
            emit("menu ReopenLast1");
        break;
    }
}

} // namespace vornel::testing
