// The undo history of the main window: the last steps, each as the state before it with the
// changes of the tape's lines that lead back there, and the steps that Undo took back, for Redo.
// A step is a user command that changes the tape or the calculator's state; typing in the entry
// field is none. A step keeps only the lines it changed, so that it costs what it changed on a
// tape of any length.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "core/form_state.h"
#include "core/tape.h"

namespace vornel {

// A step kept for Undo or Redo: the state to go to, and the changes of the lines that undone
// lead there.
struct UndoStep {
    FormState state;
    Tape::Changes changes;
};

class UndoHistory {
public:
    // The last this many steps can be undone.
    static constexpr std::size_t kLimit = 100;
    // The most that the kept steps may hold: a step that removes or rewrites many lines (a
    // ClearTape, a load, an edit near the top that rewrites every subtotal below) keeps their
    // old text, and the oldest steps go first when they would pass this.
    static constexpr std::size_t kByteBudget = std::size_t{256} << 20;

    explicit UndoHistory(std::size_t byteBudget = kByteBudget) : m_byteBudget(byteBudget) {}

    // A new step: what could be redone is gone.
    void recordStep(UndoStep step);
    // The bytes the kept steps hold, as counted when each was kept.
    std::size_t bytesKept() const { return m_bytesKept; }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    std::size_t undoDepth() const { return m_undo.size(); }
    std::size_t redoDepth() const { return m_redo.size(); }

    // The last step, taken out; none when nothing can be undone. The step that goes forward
    // again is handed to undone().
    std::optional<UndoStep> undo();
    void undone(UndoStep forward) { m_redo.push_back(std::move(forward)); }
    // The step to go forward, taken out; none when nothing can be redone. The step that goes
    // back again is handed to redone(), and kept for Undo.
    std::optional<UndoStep> redo();
    void redone(UndoStep back);

private:
    struct Kept {
        UndoStep step;
        std::size_t bytes;
    };
    void keep(UndoStep step);
    void dropOldest();

    std::deque<Kept> m_undo;
    std::deque<UndoStep> m_redo;
    std::size_t m_bytesKept = 0;
    std::size_t m_byteBudget;
};

} // namespace vornel
