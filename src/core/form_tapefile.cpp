// The Save and Load commands of the main window: the tape written to a tape file as it stands,
// and a tape file read back with the calculator state rebuilt from its lines.
#include "core/form.h"
#include "core/progress.h"
#include "core/sys/posix_compat.h"
#include "core/tapefile.h"

namespace vornel {

namespace {

// The operator that was waiting when the tape was written: the nearest operator mark from the
// bottom up. Rules end in "-" and "*" and empty lines have no last character, so they are told
// apart before any mark is read; every other mark ("=", "<", digits, blanks) is passed over.
Operator restoredPendingOp(const Tape& tape)
{
    for (long i = static_cast<long>(tape.count()) - 1; i >= 0; --i) {
        std::string_view line = tape.line(i);
        if (isSubtotalRule(line) || isTotalRule(line) || line.empty())
            continue;
        if (isOperatorChar(line.back()))
            return operatorOfMark(line.back());
    }
    return Operator::None;
}

} // namespace

// The tape's lines go out as they stand; no calculator state, line or selection changes. A save
// that the user stops removes its new file and leaves the old one as it was.
void Form::SaveButtonClick()
{
    if (m_platform.dialogs.executeFileDialog(SaveDialog1)) {
        ProgressReport report(m_platform.progress, m_tape.count(), kProgressLines);
        writeTapeFile(SaveDialog1.fileName, m_tape, sys::TemporaryKind::Unnamed,
                      [&](std::uint64_t lines) { report.at(lines); });
    }
    focusEntry();
}

// An error on the way ends the command where it stands: the lines read so far stay, the tape
// open with the keypad enabled, PendingOp and Accumulator as they were, nothing recalculated or
// selected, and the save dialog already offering the new name. An empty file fails when the
// last line is read.
void Form::LoadButtonClick()
{
    if (m_platform.dialogs.executeFileDialog(OpenDialog1))
        loadChosenFile();
    focusEntry();
}

// A file named on the command line is loaded as if it had been chosen in the open dialog, which
// then offers it the next time. No dialog showed its name, so its error box names it:
// "week.tap: File not found.".
void Form::loadTapeFile(const std::string& fileName)
{
    OpenDialog1.fileName = fileName;
    try {
        loadChosenFile();
    } catch (const VornelError& e) {
        if (fileName.empty())
            throw;
        throw VornelError(fileName + ": " + e.what());
    }
    focusEntry();
}

// A load that the user stops puts the tape, the calculator and the name to save under back as
// they were, and is no undo step.
void Form::loadChosenFile()
{
    const Step step(*this);
    sys::FileStatus status{};
    const std::uint64_t size = sys::statFile(OpenDialog1.fileName, status) == 0
                                   ? static_cast<std::uint64_t>(status.st_size)
                                   : 0;
    const FormState before = captureState();
    const Tape::ChangeMark linesBefore = m_tape.changeMark();
    const std::string saveName = SaveDialog1.fileName;
    m_tape.clear();
    m_calculator.TapeClosed = false;
    EnableKeypad(true);
    SaveDialog1.fileName = OpenDialog1.fileName;
    try {
        ProgressReport report(m_platform.progress, size, kProgressBytes);
        readTapeFile(OpenDialog1.fileName, m_tape, [&](std::uint64_t bytes) { report.at(bytes); });
    } catch (const CommandCancelled&) {
        m_tape.rollBack(linesBefore);
        restoreState(before);
        SaveDialog1.fileName = saveName;
        throw;
    }
    long last = static_cast<long>(m_tape.count()) - 1;
    m_calculator.TapeClosed = isTotalRule(m_tape.line(last));
    EnableKeypad(!m_calculator.TapeClosed);
    m_calculator.PendingOp = restoredPendingOp(m_tape);
    RecalcTape();
    if (!m_tape.empty())
        m_tape.select(static_cast<long>(m_tape.count()) - 1);
}

} // namespace vornel
