// What the core asks of the platform it runs on. The Qt program implements these interfaces with
// real widgets, dialogs and devices; vornel-replay implements them with scripted answers. Each
// interface is only as wide as the handlers need.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/controls.h"

namespace vornel {

class EditForm;
class Tape;
struct FormState;
namespace journal {
using BesideLines = FormState;
}

// The entry field edtExpression. The field's own editing of the characters that the key filter
// lets through (insert at the caret, replace the selection, at most kTypedCharacterLimit typed
// characters, Backspace before the caret) is the platform's. Every change of its text, typed or
// set, must reach Form::edtExpressionChange; setting the text it already holds changes nothing.
class EntryField {
public:
    virtual ~EntryField() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
    // Puts the caret at `position` with no selection.
    virtual void setCaret(int position) = 0;

    // The caret and the length of the selection after it, which an undo step keeps. A field
    // that tells neither has its caret at the end, as every change leaves it.
    virtual int caret() const { return static_cast<int>(text().size()); }
    virtual int selectionLength() const { return 0; }
    // Puts the caret at `position` with `length` characters after it selected.
    virtual void setSelection(int position, int length)
    {
        (void)length;
        setCaret(position);
    }
    // The field's own handling of a character that the key filter let through: inserted at the
    // caret, replacing the selection, within kTypedCharacterLimit typed characters. Returns
    // whether the field took it; a paste types its text through here.
    virtual bool typeCharacter(char c)
    {
        std::string t = text();
        const auto at = static_cast<std::size_t>(caret());
        const auto selected = static_cast<std::size_t>(selectionLength());
        if (at > t.size() ||
            t.size() - selected + 1 > static_cast<std::size_t>(kTypedCharacterLimit))
            return false;
        t.replace(at, selected, 1, c);
        setText(t);
        return true;
    }
};

// The main window's own controls: focus, the enabled state of buttons, closing.
class WindowControls {
public:
    virtual ~WindowControls() = default;
    virtual void setFocus(Control control) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    // Closes the main window, which ends the program.
    virtual void closeMainWindow() = 0;
    // Selects item `index` of a radio group without running its handler, as an undo of a
    // precision switch needs. A platform that reads the choice from the form needs nothing.
    virtual void checkRadioItem(Control group, int index)
    {
        (void)group;
        (void)index;
    }
    // The platform's warning sound, for a paste that the entry field refuses.
    virtual void beep() {}
    // A command that makes many changes in a row (Paste amounts) begins and ends them: until
    // the end the platform may hold the redraws of the entry field and the tape's view, so that
    // the lines reach the view as one notice. The entry field reads back as set meanwhile.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// The system's clipboard, shared with other programs: plain text in, plain text out.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text; empty when it holds none.
    virtual std::string clipboardText() const = 0;
    virtual void setClipboardText(const std::string& text) = 0;
};

enum class ModalResult { Ok = 1, Cancel = 2 };

// The settings of a file dialog and the name it remembers between showings.
struct FileDialog {
    std::string name;  // "SaveDialog1", "OpenDialog1"
    std::string title; // empty: the platform's own title
    std::string filterName = "Calculator Tape";
    std::string filterPattern = "*.tap";
    std::string defaultExt = "tap";
    std::string fileName;   // offered when shown; the chosen name after OK
    bool save = false;      // a save dialog replaces an existing file without asking
    bool mustExist = false; // an open dialog refuses a name that does not exist
};

// The modal dialogs. Each call shows its dialog and returns when it has ended.
// What a showing of the amount entry dialog asks for. The dialog is the same for every use; a
// window tells a screen reader which it is.
enum class EditFormUse { EditLine, InsertLine, Search };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // true on OK, with dialog.fileName set to the chosen file.
    virtual bool executeFileDialog(FileDialog& dialog) = 0;
    virtual bool executePrintDialog() = 0;
    // The amount entry dialog: its logic lives as long as the program.
    virtual EditForm& editForm() = 0;
    virtual ModalResult showEditForm() = 0;
    // Told before each showing of the amount entry dialog what it will ask for.
    virtual void describeEditForm(EditFormUse /*use*/) {}
    virtual void showAboutBox() = 0;
};

// Message boxes other than the error box, which the event loop shows for an uncaught error.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Caption "Information", the information icon, one OK button; returns when it is closed.
    virtual void showInformation(std::string_view text) = 0;
};

// An output that takes bytes: a port device or the system's text printer. Failures throw
// FileError; close() is called once, also after a failure.
class PrintOutput {
public:
    virtual ~PrintOutput() = default;
    virtual void setFont(std::string_view face, int points) = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual void close() = 0;
    // The user stopped the print: what can still be taken back is (a job not yet sent). By
    // default the output is closed with what it has.
    virtual void abandon() { close(); }
};

// The printer devices: the system printer chosen in the print dialog, and the two ports.
class Printers {
public:
    virtual ~Printers() = default;
    virtual std::unique_ptr<PrintOutput> startSystemPrinterDocument() = 0;
    // port is 1 ("lpt1") or 2 ("lpt2").
    virtual std::unique_ptr<PrintOutput> openPort(int port) = 0;
};

// The journal of the window's session, which keeps what was keyed beyond the window's close or
// the program's end. A window with none keeps nothing.
class Journal {
public:
    virtual ~Journal() = default;
    // The record of a journaled command (core/journal/session_record.h), handed over as the
    // command ends. Never waits for the disk, never throws: a fault is the journal's to tell.
    virtual void append(std::string payload) = 0;
    // Whether the journal has grown so far past its tape that a snapshot is worth writing
    // as a fresh start: then compact() is given the snapshot. Cheap, asked after each record.
    virtual bool wantsSnapshot() const = 0;
    virtual void compact(std::string snapshot) = 0;
    // The same with the snapshot made by `make` when the journal calls it, on any thread (it
    // holds what it needs, the tape's lines frozen).
    virtual void compactLater(std::function<std::string()> make) { compact(make()); }
    // Rebuilds onto the empty `tape` the end state of an ended session that left something to
    // reopen, `which` counting from the one that ended last; false when there is none.
    virtual bool reopen(std::size_t which, Tape& tape, journal::BesideLines& beside) = 0;
};

// The progress of a long command (a load, a save, a print, a paste or copy of the whole tape):
// the command tells how much of its work is done, in units of its own (bytes, lines), and learns
// whether the user has asked it to stop. A command calls advance only every so many units, so
// that short work never reaches it. A command that is stopped unwinds and leaves everything as
// it was before it (progress.h).
class Progress {
public:
    virtual ~Progress() = default;
    // Work of `total` units starts; 0 when its size is not known.
    virtual void start(std::uint64_t total) = 0;
    // `done` units are done. false: the user has asked for the work to stop.
    virtual bool advance(std::uint64_t done) = 0;
    // The work has ended, done or stopped.
    virtual void finish() = 0;
};

struct Platform {
    EntryField& entry;
    WindowControls& window;
    Dialogs& dialogs;
    MessageBoxes& messages;
    Printers& printers;
    // No clipboard: the copy commands copy nothing and a paste finds no text.
    Clipboard* clipboard = nullptr;
    // No progress: long work runs to its end, as a scripted session needs.
    Progress* progress = nullptr;
};

} // namespace vornel
