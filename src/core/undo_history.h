// The undo history of the main window: the states before the last steps, and the states that
// Undo left, for Redo. A step is a user command that changes the tape or the calculator's
// state; typing in the entry field is none. A state holds the tape by sharing its blocks of
// lines, so that a step on a long tape costs only the blocks it changed.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "core/calculator_state.h"
#include "core/number/amount.h"
#include "core/tape.h"

namespace vornel {

// What Undo brings back: the tape with its selected and top lines, the entry text with its
// caret and selection, the calculator state, the keypad and the precision mode.
struct FormState {
    Tape::State tape;
    std::string entryText;
    int caret = 0;
    int selectionLength = 0;
    CalculatorState calculator;
    bool keypadEnabled = true;
    PrecisionMode precision = PrecisionMode::Whole;

    // Equal in everything a user can see or the next command reads; -0 and 0 differ, as the
    // dump shows them apart, and every NaN is the same NaN.
    bool sameAs(const FormState& other) const;
};

class UndoHistory {
public:
    // The last this many steps can be undone.
    static constexpr std::size_t kLimit = 100;
    // The most that the kept steps may hold beside the tape as it stands: on a long tape a step
    // that rewrites lines all over it (an edit near the top rewrites every subtotal below)
    // keeps those blocks, and the oldest steps go first when they would pass this.
    static constexpr std::size_t kByteBudget = std::size_t{256} << 20;

    explicit UndoHistory(std::size_t byteBudget = kByteBudget) : m_byteBudget(byteBudget) {}

    // A new step: `before` is the state just before it, `after` the state it left. What could
    // be redone is gone.
    void recordStep(FormState before, const FormState& after);
    // The bytes the kept steps hold beside the states after them, as counted when each was
    // recorded.
    std::size_t bytesKept() const { return m_bytesKept; }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::size_t undoDepth() const { return m_undo.size(); }
    std::size_t redoDepth() const { return m_redo.size(); }

    // The state to go back to, with `current` kept for Redo; none when nothing can be undone.
    std::optional<FormState> undo(FormState current);
    // The state to go forward to, with `current` kept for Undo; none when nothing can be redone.
    std::optional<FormState> redo(FormState current);

private:
    struct Kept {
        FormState state;
        std::size_t bytes; // what it holds beside the state after it
    };
    void dropOldest();

    std::deque<Kept> m_undo;
    std::deque<FormState> m_redo;
    std::size_t m_bytesKept = 0;
    std::size_t m_byteBudget;
};

} // namespace vornel
