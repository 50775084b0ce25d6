// Reads and checks each action of a script and prints the state block.
#include "script_runner.h"

#include <filesystem>
#include <random>

#include "core/sys/posix_compat.h"
#include "script_text.h"

using vornel::Control;

namespace vornel::replay {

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
        // The bounds tests make a backslash at the very end of the text fall through to the error.
        if (i + 1 < text.size() && text[i + 1] == 'n')
            out += '\n';
        else if (i + 1 < text.size() && text[i + 1] == '\\')
            out += '\\';
        else
            throw ScriptError("wrong argument for 'clipboard': a backslash stands before \"n\" or "
                              "another backslash");
        // Skips the second character of the pair. In the text \\n (two backslashes and an n) the
        // first two give one backslash and the n stays a letter; without the skip, the second
        // backslash would pair with the n and add a line break.
        ++i;
    }
    return out;
}

// Returns the error instead of throwing it, so that each caller's own throw shows where its
// control flow ends.
ScriptError wrongArgument(std::string_view action, const std::string& why)
{
    return ScriptError("wrong argument for '" + std::string(action) + "': " + why);
}

// A word that is a number within 0 .. most.
long number(const std::string& word, long most, std::string_view action, const std::string& why)
{
    long n;
    // Only the upper bound is tested here; the lower one rests on what parseInt() accepts. n is
    // read only when parseInt() succeeded.
    if (!parseInt(word, n) || n > most)
        throw wrongArgument(action, why);
    return n;
}

// A folder of the run's own under the system's temporary folder, 0700.
std::string privateFolder()
{
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
        const std::filesystem::path p =
            base / ("vornel-replay-journal-" + std::to_string(vornel::sys::getpid()) + "-" +
                    std::to_string(random()));
        std::error_code error;
        // create_directory() also returns false, without an error, when the folder already exists.
        // Such a folder is not taken over, which matters because the destructor deletes the
        // private folder with all it holds; the loop draws another number instead.
        if (std::filesystem::create_directory(p, error)) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, error);
            return p.string();
        }
        // attempt counts from 0, so the loop gives up after 101 failed tries.
        if (attempt == 100)
            throw ScriptError("no temporary folder for the journal: " + error.message());
    }
}

// A script's crash waits for the journal to reach the disk: the writer gathers records for a
// moment only, which changes when they are durable, never what they hold.
vornel::journal::Writer::Options journalOptions()
{
    vornel::journal::Writer::Options options;
    options.gather = std::chrono::milliseconds(2);
    return options;
}

} // namespace

// An empty journalFolder asks for a private folder, and m_privateFolder remembers that, since
// m_journalFolder is filled in either case. A folder the caller named is never removed by the
// destructor.
ScriptRunner::ScriptRunner(std::ostream& out, const std::string& journalFolder)
    : m_out(out), m_journalFolder(journalFolder), m_privateFolder(journalFolder.empty())
{
    if (m_privateFolder)
        m_journalFolder = privateFolder();
    m_journal = std::make_unique<vornel::journal::Session>(m_journalFolder, journalOptions());
}

// The files are let go before the private folder goes.
ScriptRunner::~ScriptRunner()
{
    m_journal.reset();
    if (m_privateFolder) {
        // The overload with an error code does not throw for a file that cannot be removed; an
        // exception leaving a destructor would end the program.
        std::error_code error;
        std::filesystem::remove_all(m_journalFolder, error);
    }
}

void ScriptRunner::restart(bool crash)
{
    // Answers still queued are a fault before a restart too: they do not carry over to the next
    // window. The check comes first, so a fault leaves the journal and the window as they were.
    finish();
    if (crash) {
        // A crash ends the journal first and skips closeWindowForRestart(); an orderly restart
        // closes the window while the journal is still open, and only then closes the journal.
        m_journal->crash();
        dropWindow();
    } else {
        closeWindowForRestart();
        m_journal->close();
        dropWindow();
    }
    // The new Session is built on the same folder before the assignment destroys the old one, so
    // the old one must already have gone through crash() or close(). The window starts last, when
    // m_journal is the new session.
    m_journal = std::make_unique<vornel::journal::Session>(m_journalFolder, journalOptions());
    startWindow();
}

// Takes the oldest answer of any of the given kinds and passes over the others, which stay queued.
// With printok, openfile A, openfile B queued, a request for OpenFile or FileCancel takes openfile
// A and leaves printok and openfile B. The order within kinds has no effect.
std::optional<Answer> ScriptRunner::takeAnswer(std::initializer_list<AnswerKind> kinds)
{
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it)
        for (AnswerKind k : kinds)
            if (it->kind == k) {
                // Moved out before the erase, which invalidates the iterator; the return keeps the
                // loop from advancing it.
                Answer a = std::move(*it);
                m_answers.erase(it);
                return a;
            }
    return std::nullopt;
}

// For faults found inside a dialog's event loop, where an exception must not pass through Qt. The
// message is kept until throwIfFailed() runs in the script's own call chain. The first fault wins,
// as later ones may only follow from it.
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
    // Set before finish(), which may throw, so that a second call neither prints "closed" again
    // nor repeats the check. The caller's script loop skips its own finish() once the session is
    // closed, so leftover answers have to be checked here.
    m_closed = true;
    out() << "closed\n";
    finish();
}

void ScriptRunner::finish()
{
    // A recorded failure goes first, since it may be the very reason why an answer was left over.
    throwIfFailed();
    if (!m_answers.empty()) {
        // Only the oldest leftover is named, with the line that queued it; the line runScript()
        // puts before the message is the one reached when the check ran.
        const Answer& a = m_answers.front();
        throw ScriptError("the answer '" + std::string(answerName(a.kind)) + "' of line " +
                          std::to_string(a.line) + " was never taken by a dialog");
    }
}

void ScriptRunner::dump()
{
    // Taken once, so that the whole block describes one moment. The tape count comes before its
    // lines, which are numbered from 0; an empty tape prints "tape 0" and goes straight on to
    // "selected".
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

void ScriptRunner::typeKeys(const std::string& keys)
{
    for (char c : keys) {
        // A key may close the window; the keys after it are then dropped without an error.
        if (m_closed)
            break;
        typeKey(c);
        settle();
        // Checked after each key, so that a fault in a dialog one key opened stops the script
        // before the next key is typed.
        throwIfFailed();
    }
}

void ScriptRunner::clickRadioItem(Control group, const Arguments& args)
{
    clickRadio(group, static_cast<int>(number(args.words[0], 2, args.action, "an item 0, 1 or 2")));
    settle();
}

void ScriptRunner::queueAnswer(AnswerKind kind, const Arguments& args)
{
    // The line number is kept because the answer is used later, while another line runs, and
    // messages about it must name this one. An editform without words is valid: its dialog is
    // closed with no token played.
    Answer answer{kind, {}, {}, m_lineNumber};
    if (kind == AnswerKind::EditForm)
        for (const std::string& word : args.words)
            answer.tokens.push_back(editFormToken(word));
    else if (!args.words.empty())
        answer.file = args.words[0];
    m_answers.push_back(std::move(answer));
}

const std::vector<ScriptRunner::Action>& ScriptRunner::actions()
{
    using R = ScriptRunner;
    using A = const Arguments&;
    // Built once, at the first call. Handlers that act on the window end with settle(), directly
    // or through typeKeys() and clickRadioItem(); those that only print, queue an answer or set a
    // printer do not need it.
    static const std::vector<Action> table = {
        {"say", kRestOfLine, kRestOfLine, [](R& r, A a) { r.m_out << a.rest << "\n"; }},
        {"dump", 0, 0, [](R& r, A) { r.dump(); }},
        {"key", 1, 1,
         [](R& r, A a) {
             char c;
             if (!parseCharName(a.words[0], c))
                 throw wrongArgument(a.action, "'" + a.words[0] + "' is no character name");
             r.typeKey(c);
             r.settle();
         }},
        {"keys", 1, 1, [](R& r, A a) { r.typeKeys(a.words[0]); }},
        {"click", 1, 1,
         [](R& r, A a) {
             std::optional<Control> c = vornel::controlByName(a.words[0]);
             if (!c || !vornel::isButton(*c))
                 throw wrongArgument(a.action,
                                     "'" + a.words[0] + "' is no button of the main window");
             r.clickButton(*c);
             r.settle();
         }},
        {"menu", 1, 1,
         [](R& r, A a) {
             std::optional<vornel::MenuItem> m = vornel::menuItemByName(a.words[0]);
             if (!m)
                 throw wrongArgument(a.action, "'" + a.words[0] + "' is no menu item");
             r.chooseMenu(*m);
             r.settle();
         }},
        {"precision", 1, 1, [](R& r, A a) { r.clickRadioItem(Control::PrecisionGroup, a); }},
        {"printto", 1, 1, [](R& r, A a) { r.clickRadioItem(Control::PrintSelectGroup, a); }},
        {"columns", 1, 1, [](R& r, A a) { r.clickRadioItem(Control::PrintColGroup, a); }},
        {"select", 1, 1,
         [](R& r, A a) {
             long n;
             // Lines count from 0, so a tape of three takes 0 to 2. A negative number would turn
             // into a huge one in the cast and be refused as well.
             if (!parseInt(a.words[0], n) || static_cast<std::size_t>(n) >= r.tapeLineCount())
                 throw wrongArgument(a.action, "tape line '" + a.words[0] + "' does not exist");
             r.clickTapeLine(n);
             r.settle();
         }},
        {"caret", 1, 2,
         [](R& r, A a) {
             long p, l = 0;
             // Without a second word l stays 0, a caret with no selection. The end may touch the
             // end of the text: with five characters, "caret 2 3" passes and "caret 3 3" is
             // refused.
             if (!parseInt(a.words[0], p) || (a.words.size() > 1 && !parseInt(a.words[1], l)) ||
                 static_cast<std::size_t>(p + l) > r.entryLength())
                 throw wrongArgument(a.action,
                                     "position and length must lie within the entry text");
             r.placeCaret(static_cast<std::size_t>(p), static_cast<std::size_t>(l));
             r.settle();
         }},
        {"clipboard", kRestOfLine, kRestOfLine,
         [](R& r, A a) {
             r.putOnClipboard(unescapedClipboardText(a.rest));
             r.settle();
         }},
        {"showclipboard", 0, 0,
         [](R& r, A) { r.m_out << "clipboard " << escaped(r.shownClipboard()) << "\n"; }},
        {"paste", 0, 0,
         [](R& r, A) {
             r.pasteKey();
             r.settle();
         }},
        {"copy", 0, 0,
         [](R& r, A) {
             r.copyKey();
             r.settle();
         }},
        {"close", 0, 0,
         [](R& r, A) {
             r.closeBox();
             r.settle();
         }},
        {"restart", 0, 0,
         [](R& r, A) {
             r.restart(false);
             r.settle();
         }},
        {"crash", 0, 0,
         [](R& r, A) {
             r.restart(true);
             r.settle();
         }},
        {"savefile", 1, 1, [](R& r, A a) { r.queueAnswer(AnswerKind::SaveFile, a); }},
        {"openfile", 1, 1, [](R& r, A a) { r.queueAnswer(AnswerKind::OpenFile, a); }},
        {"filecancel", 0, 0, [](R& r, A a) { r.queueAnswer(AnswerKind::FileCancel, a); }},
        {"printok", 0, 0, [](R& r, A a) { r.queueAnswer(AnswerKind::PrintOk, a); }},
        {"printcancel", 0, 0, [](R& r, A a) { r.queueAnswer(AnswerKind::PrintCancel, a); }},
        {"editform", 0, kAnyNumber, [](R& r, A a) { r.queueAnswer(AnswerKind::EditForm, a); }},
        {"port", 2, 2,
         [](R& r, A a) {
             if (a.words[0] != "lpt1" && a.words[0] != "lpt2")
                 throw wrongArgument(a.action, "the device is lpt1 or lpt2");
             // After the test above, whatever is not lpt1 is lpt2.
             r.m_printers.setPort(a.words[0] == "lpt1" ? 1 : 2, a.words[1]);
         }},
        {"printer", 1, 1, [](R& r, A a) { r.m_printers.setPrinterFile(a.words[0]); }},
    };
    return table;
}

void ScriptRunner::run(const std::string& line, int lineNumber)
{
    // Set before the handler runs, since queueAnswer() stores it in the answer.
    m_lineNumber = lineNumber;
    std::vector<std::string> words = splitWords(line);
    // Needs a line with at least one word; runScript() skips blank lines and comments and trims
    // the rest. The name is copied because the erase below removes it from words.
    const std::string name = words.front();
    words.erase(words.begin());
    const Action* action = nullptr;
    for (const Action& a : actions())
        if (a.name == name)
            action = &a;
    if (!action)
        throw ScriptError("'" + name + "' is no action");

    Arguments args{action->name, std::move(words), {}};
    if (action->least == kRestOfLine) {
        // The line is trimmed, so that the name starts it and one blank or tab ends it.
        if (line.size() > name.size())
            args.rest = line.substr(name.size() + 1);
    } else {
        const std::size_t n = args.words.size();
        const auto least = static_cast<std::size_t>(action->least);
        // "caret" with three words reports "expected 1 to 2 argument(s)", "key" with none
        // "expected 1 argument(s)". An action with kAnyNumber has no upper limit.
        if (n < least || (action->most != kAnyNumber && n > static_cast<std::size_t>(action->most)))
            throw wrongArgument(
                name,
                "expected " + std::to_string(action->least) +
                    (action->least == action->most ? "" : " to " + std::to_string(action->most)) +
                    " argument(s)");
    }
    action->handler(*this, args);
    // Throws what failLater() recorded while the handler ran, so that the fault stops the script
    // at this line and not at a later one.
    throwIfFailed();
}

} // namespace vornel::replay
