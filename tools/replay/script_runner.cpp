// Reads and checks each action of a script and prints the state block.
#include "script_runner.h"

#include "script_text.h"

using vornel::Control;

namespace replay {

namespace {

// The text of `clipboard`: "\\n" stands for a line break and "\\\\" for a backslash; any other
// backslash is a wrong argument.
std::string unescapedClipboardText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == 'n')
            out += '\n';
        else if (i + 1 < text.size() && text[i + 1] == '\\')
            out += '\\';
        else
            throw ScriptError("wrong argument for 'clipboard': a backslash stands before \"n\" or "
                              "another backslash");
        ++i;
    }
    return out;
}

} // namespace

std::optional<Answer> ScriptRunner::takeAnswer(std::initializer_list<const char*> kinds)
{
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
        for (const char* k : kinds)
            if (it->kind == k) {
                Answer a = *it;
                m_answers.erase(it);
                return a;
            }
    return std::nullopt;
}

void ScriptRunner::failLater(const std::string& message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = message;
}

void ScriptRunner::throwIfFailed()
{
    if (m_failed)
        throw ScriptError(m_failure);
}

void ScriptRunner::windowClosed()
{
    if (m_closed)
        return;
    m_closed = true;
    out() << "closed\n";
    finish();
}

void ScriptRunner::finish()
{
    throwIfFailed();
    if (!m_answers.empty()) {
        const Answer& a = m_answers.front();
        throw ScriptError("the answer '" + a.kind + "' of line " + std::to_string(a.line) +
                          " was never taken by a dialog");
    }
}

void ScriptRunner::dump()
{
    const ShownState s = shownState();
    m_out << "tape " << s.lines.size() << "\n";
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        m_out << i << ' ' << escaped(s.lines[i]) << "\n";
    m_out << "selected " << s.selected << "\n";
    m_out << "top " << s.top << "\n";
    m_out << "entry " << escaped(s.entry) << "\n";
    m_out << "caret " << s.caret << ' ' << s.selection << "\n";
    m_out << "focus " << s.focus << "\n";
    m_out << "accumulator " << amountText(s.calculator.Accumulator) << "\n";
    m_out << "pendingop " << opText(vornel::operatorMark(s.calculator.PendingOp)) << "\n";
    m_out << "entrytyped " << (s.calculator.EntryTyped ? "true" : "false") << "\n";
    m_out << "tapeclosed " << (s.calculator.TapeClosed ? "true" : "false") << "\n";
    m_out << "keypad " << s.keypad << "\n";
    m_out << "groups " << s.groups[0] << ' ' << s.groups[1] << ' ' << s.groups[2] << "\n";
    m_out << "editform " << escaped(s.editformText) << ' ' << opText(s.opSign) << "\n";
    m_out << "end\n";
}

void ScriptRunner::run(const std::string& line, int lineNumber)
{
    m_lineNumber = lineNumber;
    std::vector<std::string> w = splitWords(line);
    const std::string& action = w[0];
    auto wrong = [&](const std::string& why) -> ScriptError {
        return ScriptError("wrong argument for '" + action + "': " + why);
    };
    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        if (w.size() - 1 < lo || w.size() - 1 > hi)
            throw wrong("expected " + std::to_string(lo) +
                        (lo == hi ? "" : " to " + std::to_string(hi)) + " argument(s)");
    };
    auto index012 = [&](const std::string& s) {
        long n;
        if (!parseInt(s, n) || n > 2)
            throw wrong("an item 0, 1 or 2");
        return static_cast<int>(n);
    };

    if (action == "say") {
        m_out << (line.size() > 4 ? line.substr(4) : std::string()) << "\n";
    } else if (action == "dump") {
        needArgs(0, 0);
        dump();
    } else if (action == "key") {
        needArgs(1, 1);
        char c;
        if (!parseCharName(w[1], c))
            throw wrong("'" + w[1] + "' is no character name");
        typeKey(c);
        settle();
    } else if (action == "keys") {
        needArgs(1, 1);
        for (char c : w[1]) {
            if (m_closed)
                break;
            typeKey(c);
            settle();
            throwIfFailed();
        }
    } else if (action == "click") {
        needArgs(1, 1);
        std::optional<Control> c = vornel::controlByName(w[1]);
        if (!c || !vornel::isButton(*c))
            throw wrong("'" + w[1] + "' is no button of the main window");
        clickButton(*c);
        settle();
    } else if (action == "menu") {
        needArgs(1, 1);
        std::optional<vornel::MenuItem> m = vornel::menuItemByName(w[1]);
        if (!m)
            throw wrong("'" + w[1] + "' is no menu item");
        chooseMenu(*m);
        settle();
    } else if (action == "precision" || action == "printto" || action == "columns") {
        needArgs(1, 1);
        int n = index012(w[1]);
        clickRadio(action == "precision" ? Control::PrecisionGroup
                   : action == "printto" ? Control::PrintSelectGroup
                                         : Control::PrintColGroup,
                   n);
        settle();
    } else if (action == "select") {
        needArgs(1, 1);
        long n;
        if (!parseInt(w[1], n) || static_cast<std::size_t>(n) >= tapeLineCount())
            throw wrong("tape line '" + w[1] + "' does not exist");
        clickTapeLine(n);
        settle();
    } else if (action == "caret") {
        needArgs(1, 2);
        long p, l = 0;
        if (!parseInt(w[1], p) || (w.size() > 2 && !parseInt(w[2], l)) ||
            static_cast<std::size_t>(p + l) > entryLength())
            throw wrong("position and length must lie within the entry text");
        placeCaret(static_cast<std::size_t>(p), static_cast<std::size_t>(l));
        settle();
    } else if (action == "clipboard") {
        putOnClipboard(unescapedClipboardText(line.size() > 10 ? line.substr(10) : std::string()));
        settle();
    } else if (action == "showclipboard") {
        needArgs(0, 0);
        m_out << "clipboard " << escaped(shownClipboard()) << "\n";
    } else if (action == "paste") {
        needArgs(0, 0);
        pasteKey();
        settle();
    } else if (action == "copy") {
        needArgs(0, 0);
        copyKey();
        settle();
    } else if (action == "close") {
        needArgs(0, 0);
        closeBox();
        settle();
    } else if (action == "savefile" || action == "openfile") {
        needArgs(1, 1);
        m_answers.push_back({action, {w[1]}, lineNumber});
    } else if (action == "filecancel" || action == "printok" || action == "printcancel") {
        needArgs(0, 0);
        m_answers.push_back({action, {}, lineNumber});
    } else if (action == "editform") {
        m_answers.push_back({action, std::vector<std::string>(w.begin() + 1, w.end()), lineNumber});
    } else if (action == "port") {
        needArgs(2, 2);
        if (w[1] != "lpt1" && w[1] != "lpt2")
            throw wrong("the device is lpt1 or lpt2");
        m_printers.setPort(w[1] == "lpt1" ? 1 : 2, w[2]);
    } else if (action == "printer") {
        needArgs(1, 1);
        m_printers.setPrinterFile(w[1]);
    } else {
        throw ScriptError("'" + action + "' is no action");
    }
    throwIfFailed();
}

} // namespace replay
