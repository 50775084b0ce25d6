// Runs the actions of a script through the core's handlers and prints the state.
#include "session.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/port_device.h"
#include "core/posix_compat.h"

using vornel::Control;

namespace replay {

namespace {

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > b)
            words.push_back(line.substr(b, i - b));
    }
    return words;
}

bool parseInt(const std::string& s, long& value)
{
    if (s.empty() || s.size() > 18)
        return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// A character name of the script: Enter, Space, Backspace, Esc, #N, or one printable character.
bool parseCharName(const std::string& s, char& c)
{
    if (s == "Enter") {
        c = '\r';
    } else if (s == "Space") {
        c = ' ';
    } else if (s == "Backspace") {
        c = '\b';
    } else if (s == "Esc") {
        c = 27;
    } else if (s.size() > 1 && s[0] == '#') {
        long n;
        if (!parseInt(s.substr(1), n) || n > 255)
            return false;
        c = static_cast<char>(n);
    } else if (s.size() == 1 && s[0] > ' ' && s[0] < 127) {
        c = s[0];
    } else {
        return false;
    }
    return true;
}

std::string charName(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    switch (u) {
    case 13: return "Enter";
    case 32: return "Space";
    case 8: return "Backspace";
    case 27: return "Esc";
    default: break;
    }
    if (u > 32 && u < 127)
        return std::string(1, c);
    return "#" + std::to_string(u);
}

std::string escaped(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '|';
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u < 32 || u >= 127) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '|';
    return out;
}

std::string amountText(vornel::Amount v)
{
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.20Le", v);
    return buf;
}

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

std::string opText(char op) { return op == 0 ? "none" : std::string(1, op); }

// A name without an extension in its last component gets ".tap".
std::string withDefaultExtension(const std::string& path)
{
    std::size_t slash = path.find_last_of(vornel::sys::kPathSeparators);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    if (last.find('.') == std::string::npos)
        return path + ".tap";
    return path;
}

// The text of system-printer documents, appended to a file when the script names one.
class PrinterFile : public vornel::PrintOutput {
public:
    explicit PrinterFile(const std::string& path)
    {
        if (!path.empty()) {
            m_file = std::fopen(path.c_str(), "ab");
            if (!m_file)
                throw vornel::FileError(errno);
        }
    }
    ~PrinterFile() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    void setFont(std::string_view, int) override {}
    void write(std::string_view bytes) override
    {
        if (m_file && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
            throw vornel::FileError(errno);
    }
    void close() override
    {
        if (!m_file)
            return;
        std::fputs("--- end of document ---\n", m_file);
        int rc = std::fclose(m_file);
        m_file = nullptr;
        if (rc != 0)
            throw vornel::FileError(errno);
    }

private:
    std::FILE* m_file = nullptr;
};

} // namespace

// The amount entry dialog's Edit1 and its modal ending, for the core's EditForm.
class Session::EditFormAdapter : public vornel::EditFormView {
public:
    explicit EditFormAdapter(Session& s) : m_s(s) {}
    std::string text() const override { return m_s.m_edit1.text(); }
    void setText(const std::string& text) override { m_s.m_edit1.setText(text); }
    void focusEdit1() override {}
    void endModal(vornel::ModalResult result) override
    {
        m_s.m_editFormEnded = true;
        m_s.m_editFormResult = result;
    }

private:
    Session& m_s;
};

Session::Session(std::ostream& out)
    : m_out(out), m_editFormView(std::make_unique<EditFormAdapter>(*this)), m_editForm(*m_editFormView)
{
    m_entry.onChange = [this] {
        if (m_form)
            m_form->edtExpressionChange();
    };
    vornel::Platform platform{*this, *this, *this, *this, *this, this};
    m_form = std::make_unique<vornel::Form>(platform, 19);
}

Session::~Session() = default;

void Session::setFocus(Control control) { m_focus = std::string(vornel::controlName(control)); }

void Session::setEnabled(Control control, bool enabled) { m_disabled[control] = !enabled; }

void Session::closeMainWindow()
{
    if (m_closed)
        return;
    m_closed = true;
    m_out << "closed\n";
    finish();
}

void Session::finish()
{
    if (!m_answers.empty()) {
        const Answer& a = m_answers.front();
        throw ScriptError("the answer '" + a.kind + "' of line " + std::to_string(a.line) +
                          " was never taken by a dialog");
    }
}

std::deque<Session::Answer>::iterator Session::takeAnswer(std::initializer_list<const char*> kinds)
{
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
        for (const char* k : kinds)
            if (it->kind == k)
                return it;
    return m_answers.end();
}

bool Session::executeFileDialog(vornel::FileDialog& dialog)
{
    auto it = takeAnswer({dialog.save ? "savefile" : "openfile", "filecancel"});
    bool ok = false;
    if (it != m_answers.end()) {
        Answer a = *it;
        m_answers.erase(it);
        if (a.kind != "filecancel") {
            std::string path = withDefaultExtension(a.args[0]);
            struct stat st;
            if (dialog.mustExist && ::stat(path.c_str(), &st) != 0) {
                ok = false; // the dialog refuses the name, and the user cancels it
            } else {
                dialog.fileName = path;
                ok = true;
            }
        }
    }
    m_out << "dialog " << dialog.name << (ok ? " ok\n" : " cancel\n");
    return ok;
}

bool Session::executePrintDialog()
{
    auto it = takeAnswer({"printok", "printcancel"});
    bool ok = false;
    if (it != m_answers.end()) {
        ok = it->kind == "printok";
        m_answers.erase(it);
    }
    m_out << "dialog dlgPrint" << (ok ? " ok\n" : " cancel\n");
    return ok;
}

vornel::ModalResult Session::showEditForm()
{
    auto it = takeAnswer({"editform"});
    m_editFormEnded = false;
    m_editFormResult = vornel::ModalResult::Cancel;
    if (it != m_answers.end()) {
        Answer a = *it;
        m_answers.erase(it);
        playEditForm(a);
    }
    if (!m_editFormEnded)
        m_editFormResult = vornel::ModalResult::Cancel;
    m_out << "dialog EditForm" << (m_editFormResult == vornel::ModalResult::Ok ? " ok\n" : " cancel\n");
    return m_editFormResult;
}

// The dialog opens with its whole text selected, so that typing replaces it.
void Session::playEditForm(const Answer& answer)
{
    m_edit1.selectAll();
    auto typeThrough = [this](char c) {
        if (c == 27) { // Escape presses the dialog's cancel button
            m_editForm.CloseButtonClick();
            return;
        }
        char k = c;
        m_editForm.Edit1KeyPress(k);
        if (k != 0)
            m_edit1.type(k);
    };
    for (std::size_t t = 0; t < answer.args.size(); ++t) {
        if (m_editFormEnded)
            throw ScriptError("line " + std::to_string(answer.line) + ": editform token '" +
                              answer.args[t] + "' comes after the dialog has ended");
        const std::string& tok = answer.args[t];
        char c;
        if (tok == "Delete") {
            m_edit1.deleteForward();
        } else if (tok == "Home") {
            m_edit1.home();
        } else if (tok == "End") {
            m_edit1.end();
        } else if (tok == "Left") {
            m_edit1.left();
        } else if (tok == "Right") {
            m_edit1.right();
        } else if (tok == "SelectAll") {
            m_edit1.selectAll();
        } else if (tok == "Plus") {
            m_editForm.PlusButtonClick('+');
        } else if (tok == "Minus") {
            m_editForm.PlusButtonClick('-');
        } else if (tok == "Mul") {
            m_editForm.PlusButtonClick('*');
        } else if (tok == "Div") {
            m_editForm.PlusButtonClick('/');
        } else if (tok == "Exit") {
            m_editForm.CloseButtonClick();
        } else if (tok == "CloseBox") {
            m_editFormEnded = true;
            m_editFormResult = vornel::ModalResult::Cancel;
        } else if (parseCharName(tok, c)) {
            typeThrough(c);
        } else {
            for (std::size_t k = 0; k < tok.size(); ++k) {
                if (m_editFormEnded)
                    throw ScriptError("line " + std::to_string(answer.line) + ": editform token '" +
                                      tok + "' goes on after the dialog has ended");
                typeThrough(tok[k]);
            }
        }
    }
}

void Session::showAboutBox() { m_out << "dialog AboutForm cancel\n"; }

void Session::showInformation(std::string_view text) { m_out << "info: " << text << "\n"; }

std::unique_ptr<vornel::PrintOutput> Session::startSystemPrinterDocument()
{
    return std::make_unique<PrinterFile>(m_printerPath);
}

std::unique_ptr<vornel::PrintOutput> Session::openPort(int port)
{
    auto it = m_ports.find(port);
    if (it == m_ports.end())
        throw vornel::FileError(ENOENT);
    return vornel::openPortDevice(it->second, vornel::PortOpening::CreatedFile);
}

void Session::runGuarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const vornel::VornelError& e) {
        m_out << "error: " << e.what() << ".\n";
    }
}

void Session::typeKey(char c, const std::string& name)
{
    std::optional<Control> focus = vornel::controlByName(m_focus);
    if (focus == Control::edtExpression) {
        char k = c;
        runGuarded([&] { m_form->edtExpressionKeyPress(k); });
        if (k != 0 && !m_closed)
            m_entry.type(k);
        return;
    }
    if (focus && vornel::isButton(*focus) && c == ' ') {
        if (m_disabled[*focus])
            return;
        Control button = *focus;
        runGuarded([&] { m_form->click(button); });
        return;
    }
    m_out << "lost " << name << " on " << m_focus << "\n";
}

std::string Session::focusName() const { return m_focus; }

bool Session::keypadEnabled() const
{
    auto it = m_disabled.find(Control::btn1);
    return it == m_disabled.end() || !it->second;
}

void Session::dump()
{
    const vornel::Tape& tape = m_form->tape();
    m_out << "tape " << tape.count() << "\n";
    for (std::size_t i = 0; i < tape.count(); ++i)
        m_out << i << ' ' << escaped(tape.line(static_cast<long>(i))) << "\n";
    m_out << "selected " << tape.selected() << "\n";
    m_out << "top " << tape.top() << "\n";
    m_out << "entry " << escaped(m_entry.text()) << "\n";
    m_out << "caret " << m_entry.caret() << ' ' << m_entry.selectionLength() << "\n";
    m_out << "focus " << m_focus << "\n";
    m_out << "accumulator " << amountText(m_form->Accumulator) << "\n";
    m_out << "pendingop " << opText(m_form->PendingOp) << "\n";
    m_out << "entrytyped " << (m_form->EntryTyped ? "true" : "false") << "\n";
    m_out << "tapeclosed " << (m_form->TapeClosed ? "true" : "false") << "\n";
    m_out << "keypad " << (keypadEnabled() ? "enabled" : "disabled") << "\n";
    m_out << "groups " << m_form->precisionMode() << ' ' << m_form->printSelect() << ' '
          << m_form->printColumns() << "\n";
    m_out << "editform " << escaped(m_edit1.text()) << ' ' << opText(m_editForm.OpSign) << "\n";
    m_out << "end\n";
}

void Session::run(const std::string& line, int lineNumber)
{
    m_lineNumber = lineNumber;
    std::vector<std::string> w = splitWords(line);
    const std::string& action = w[0];
    auto wrong = [&](const std::string& why) -> ScriptError {
        return ScriptError("wrong argument for '" + action + "': " + why);
    };
    auto needArgs = [&](std::size_t lo, std::size_t hi) {
        if (w.size() - 1 < lo || w.size() - 1 > hi)
            throw wrong("expected " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) +
                        " argument(s)");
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
        typeKey(c, charName(c));
    } else if (action == "keys") {
        needArgs(1, 1);
        for (char c : w[1]) {
            if (m_closed)
                break;
            typeKey(c, charName(c));
        }
    } else if (action == "click") {
        needArgs(1, 1);
        std::optional<Control> c = vornel::controlByName(w[1]);
        if (!c || !vornel::isButton(*c))
            throw wrong("'" + w[1] + "' is no button of the main window");
        if (m_disabled[*c])
            return;
        m_focus = w[1];
        Control button = *c;
        runGuarded([&] { m_form->click(button); });
    } else if (action == "menu") {
        needArgs(1, 1);
        std::optional<vornel::MenuItem> m = vornel::menuItemByName(w[1]);
        if (!m)
            throw wrong("'" + w[1] + "' is no menu item");
        vornel::MenuItem item = *m;
        runGuarded([&] { m_form->menu(item); });
    } else if (action == "precision") {
        needArgs(1, 1);
        int n = index012(w[1]);
        setFocus(Control::PrecisionGroup);
        runGuarded([&] { m_form->clickPrecision(n); });
    } else if (action == "printto") {
        needArgs(1, 1);
        int n = index012(w[1]);
        setFocus(Control::PrintSelectGroup);
        m_form->clickPrintSelect(n);
    } else if (action == "columns") {
        needArgs(1, 1);
        int n = index012(w[1]);
        setFocus(Control::PrintColGroup);
        m_form->clickPrintColumns(n);
    } else if (action == "select") {
        needArgs(1, 1);
        long n;
        if (!parseInt(w[1], n) || static_cast<std::size_t>(n) >= m_form->tape().count())
            throw wrong("tape line '" + w[1] + "' does not exist");
        setFocus(Control::ResultListBox);
        runGuarded([&] { m_form->selectTapeLine(n); });
    } else if (action == "caret") {
        needArgs(1, 2);
        long p, l = 0;
        if (!parseInt(w[1], p) || (w.size() > 2 && !parseInt(w[2], l)) ||
            static_cast<std::size_t>(p + l) > m_entry.text().size())
            throw wrong("position and length must lie within the entry text");
        setFocus(Control::edtExpression);
        m_entry.setSelection(static_cast<std::size_t>(p), static_cast<std::size_t>(l));
    } else if (action == "clipboard") {
        m_clipboard = unescapedClipboardText(line.size() > 10 ? line.substr(10) : std::string());
    } else if (action == "showclipboard") {
        needArgs(0, 0);
        m_out << "clipboard " << escaped(m_clipboard) << "\n";
    } else if (action == "paste" || action == "copy") {
        needArgs(0, 0);
        std::optional<Control> focus = vornel::controlByName(m_focus);
        if (!focus)
            return;
        const Control c = *focus;
        if (action == "paste")
            runGuarded([&] { m_form->pasteInto(c); });
        else
            runGuarded([&] { m_form->copyFrom(c); });
    } else if (action == "close") {
        needArgs(0, 0);
        closeMainWindow();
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
        m_ports[w[1] == "lpt1" ? 1 : 2] = w[2];
    } else if (action == "printer") {
        needArgs(1, 1);
        m_printerPath = w[1];
    } else {
        throw ScriptError("'" + action + "' is no action");
    }
}

} // namespace replay
