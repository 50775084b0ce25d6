// Undo and Redo: every user command that changes the tape or the calculator's state is a step,
// kept as the state just before it with the changes of the tape's lines that the command made.
// Typing in the entry field is no step (Backspace and "C" are there for it), nor is a command
// that changed nothing: a cancelled dialog, a refused line, an error before any change. Undo
// and Redo give the focus to the entry field, as the other commands do.
#include "core/form.h"

namespace vornel {

Form::Step::Step(Form& form, bool alwaysJournaled)
    : m_form(form), m_alwaysJournaled(alwaysJournaled)
{
    if (m_form.m_stepDepth++ == 0) {
        m_before = m_form.captureState();
        m_forward = m_form.m_tape.forwardMark();
        m_form.m_tape.recordChanges();
    }
}

// Also runs while a failed command's error goes on to the error box: what the command changed
// before it failed is a step like any other.
Form::Step::~Step()
{
    if (--m_form.m_stepDepth != 0 || !m_before)
        return;
    bool changed = true;
    try {
        Tape::Changes changes = m_form.m_tape.takeChanges();
        changed = !m_form.m_tape.leftAsItWas(changes) || !m_before->sameAs(m_form.captureState());
        if (changed)
            m_form.m_history.recordStep({std::move(*m_before), std::move(changes)});
    } catch (...) {
        // Out of memory for the history: the command stands, it only cannot be undone.
    }
    // A command that changed nothing is no step: what it did to the lines and did again (a
    // load of the same lines) is not journaled either.
    if (changed || m_alwaysJournaled)
        m_form.journalCommand();
    else
        m_form.m_tape.forgetForwardSince(m_forward);
}

Form::Journaled::~Journaled()
{
    if (m_form.m_stepDepth == 0)
        m_form.journalCommand();
}

FormState Form::captureState() const
{
    const EntryField& entry = m_platform.entry;
    FormState s;
    s.selected = m_tape.selected();
    s.top = m_tape.top();
    s.entryText = entry.text();
    s.caret = entry.caret();
    s.selectionLength = entry.selectionLength();
    s.calculator = m_calculator;
    s.keypadEnabled = m_keypadEnabled;
    s.precision = m_precision;
    return s;
}

// The entry's caret is set last: setting the text moves it to the end. The lines stand as they
// are: the tape's selected and top lines come back.
void Form::restoreState(const FormState& s)
{
    m_tape.restore(Tape::State(s.selected, s.top));
    m_calculator = s.calculator;
    if (m_precision != s.precision) {
        m_precision = s.precision;
        m_platform.window.checkRadioItem(Control::PrecisionGroup, precisionItemOf(m_precision));
    }
    EnableKeypad(s.keypadEnabled);
    m_platform.entry.setText(s.entryText);
    m_platform.entry.setSelection(s.caret, s.selectionLength);
}

// The step's changes of the lines are undone, and what undoes that is kept for the way back.
UndoStep Form::takeStepBack(UndoStep step)
{
    UndoStep other{captureState(), {}};
    m_tape.recordChanges();
    try {
        m_tape.undo(std::move(step.changes));
    } catch (...) {
        m_tape.takeChanges();
        throw;
    }
    other.changes = m_tape.takeChanges();
    restoreState(step.state);
    return other;
}

// The focus goes to the entry first, so that the field's taking the focus does not touch the
// selection brought back.
void Form::Undo1Click()
{
    const Journaled journaled(*this);
    focusEntry();
    if (std::optional<UndoStep> back = m_history.undo())
        m_history.undone(takeStepBack(std::move(*back)));
}

void Form::Redo1Click()
{
    const Journaled journaled(*this);
    focusEntry();
    if (std::optional<UndoStep> forward = m_history.redo())
        m_history.redone(takeStepBack(std::move(*forward)));
}

} // namespace vornel
