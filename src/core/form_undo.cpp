// Undo and Redo: every user command that changes the tape or the calculator's state is a step,
// kept as the state just before it. Typing in the entry field is no step (Backspace and "C" are
// there for it), nor is a command that changed nothing: a cancelled dialog, a refused line, an
// error before any change. Undo and Redo give the focus to the entry field, as the other
// commands do.
#include "core/form.h"

namespace vornel {

Form::Step::Step(Form& form) : m_form(form)
{
    if (m_form.m_stepDepth++ == 0)
        m_before = m_form.captureState();
}

// Also runs while a failed command's error goes on to the error box: what the command changed
// before it failed is a step like any other.
Form::Step::~Step()
{
    if (--m_form.m_stepDepth != 0 || !m_before)
        return;
    try {
        const FormState after = m_form.captureState();
        if (!m_before->sameAs(after))
            m_form.m_history.recordStep(std::move(*m_before), after);
    } catch (...) {
        // Out of memory for the history: the command stands, it only cannot be undone.
    }
}

FormState Form::captureState() const
{
    const EntryField& entry = m_platform.entry;
    FormState s;
    s.tape = m_tape.state();
    s.entryText = entry.text();
    s.caret = entry.caret();
    s.selectionLength = entry.selectionLength();
    s.calculator = m_calculator;
    s.keypadEnabled = m_keypadEnabled;
    s.precision = m_precision;
    return s;
}

// The entry's caret is set last: setting the text moves it to the end.
void Form::restoreState(const FormState& s)
{
    m_tape.restore(s.tape);
    m_calculator = s.calculator;
    if (m_precision != s.precision) {
        m_precision = s.precision;
        m_platform.window.checkRadioItem(Control::PrecisionGroup, precisionItemOf(m_precision));
    }
    EnableKeypad(s.keypadEnabled);
    m_platform.entry.setText(s.entryText);
    m_platform.entry.setSelection(s.caret, s.selectionLength);
}

// The focus goes to the entry first, so that the field's taking the focus does not touch the
// selection brought back.
void Form::Undo1Click()
{
    focusEntry();
    if (std::optional<FormState> back = m_history.undo(captureState()))
        restoreState(*back);
}

void Form::Redo1Click()
{
    focusEntry();
    if (std::optional<FormState> forward = m_history.redo(captureState()))
        restoreState(*forward);
}

} // namespace vornel
