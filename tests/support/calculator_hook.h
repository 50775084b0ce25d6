// How a test puts a calculator state in place on a Form, and how the test messages print the
// operator and the precision mode.
#pragma once

#include <ostream>
#include <string>

#include "core/calculator_state.h"
#include "core/form.h"

namespace vornel {

class CalculatorStateAccess {
public:
    static void set(Form& form, const CalculatorState& state) { form.m_calculator = state; }
};

// The state as if the commands before had left it: no step of the undo history, no line.
inline void setCalculatorState(Form& form, const CalculatorState& state)
{
    CalculatorStateAccess::set(form, state);
}

inline void PrintTo(Operator op, std::ostream* os)
{
    const char mark = operatorMark(op);
    *os << (mark == 0 ? std::string("none") : std::string(1, mark));
}

inline void PrintTo(const CalculatorState& s, std::ostream* os)
{
    *os << "{Accumulator " << s.Accumulator << ", PendingOp ";
    PrintTo(s.PendingOp, os);
    *os << ", EntryTyped " << s.EntryTyped << ", TapeClosed " << s.TapeClosed << "}";
}

inline void PrintTo(PrecisionMode mode, std::ostream* os)
{
    *os << "precision item " << precisionItemOf(mode);
}

} // namespace vornel
