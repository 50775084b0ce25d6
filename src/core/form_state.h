// The state of the window beside the tape's lines: what Undo brings back besides the lines, and
// what the journal keeps beside them (core/journal/session_record.h writes it out).
#pragma once

#include <string>

#include "core/calculator_state.h"
#include "core/number/amount.h"

namespace vornel {

// The tape's selected and top lines, the entry text with its caret and selection, the calculator
// state, the keypad and the precision mode. As it stands by default, it is the state of a window
// just started.
struct FormState {
    long selected = -1;
    long top = 0;
    std::string entryText;
    int caret = 0;
    int selectionLength = 0;
    CalculatorState calculator;
    bool keypadEnabled = true;
    PrecisionMode precision = PrecisionMode::TwoDecimals;

    // Equal in everything a user can see or the next command reads; -0 and 0 differ, as the
    // dump shows them apart, and every NaN is the same NaN.
    bool sameAs(const FormState& other) const
    {
        return selected == other.selected && top == other.top && entryText == other.entryText &&
               caret == other.caret && selectionLength == other.selectionLength &&
               calculator.sameAs(other.calculator) && keypadEnabled == other.keypadEnabled &&
               precision == other.precision;
    }
};

namespace journal {
// The state beside the lines, as a journal's records hold it.
using BesideLines = FormState;
} // namespace journal

} // namespace vornel
