// The undo history's two stacks, bounded to the last kLimit steps.
#include "core/undo_history.h"

namespace vornel {

void UndoHistory::recordStep(UndoStep step)
{
    m_redo.clear();
    keep(std::move(step));
}

void UndoHistory::keep(UndoStep step)
{
    // Counted before the move below, which may empty the step. The figure is stored beside the
    // step, so that dropOldest() and undo() later subtract exactly what was added here.
    const std::size_t bytes = step.changes.bytes() + step.state.entryText.capacity();
    m_bytesKept += bytes;
    m_undo.push_back({std::move(step), bytes});
    // Recording a 101st step drops the first. The newest step stays even when it alone passes the
    // budget, since the byte test needs more than one step.
    while (m_undo.size() > kLimit || (m_undo.size() > 1 && m_bytesKept > m_byteBudget))
        dropOldest();
}

void UndoHistory::dropOldest()
{
    m_bytesKept -= m_undo.front().bytes;
    m_undo.pop_front();
}

std::optional<UndoStep> UndoHistory::undo()
{
    if (m_undo.empty())
        return std::nullopt;
    Kept back = std::move(m_undo.back());
    m_undo.pop_back();
    m_bytesKept -= back.bytes;
    return std::move(back.step);
}

std::optional<UndoStep> UndoHistory::redo()
{
    if (m_redo.empty())
        return std::nullopt;
    UndoStep forward = std::move(m_redo.back());
    m_redo.pop_back();
    return forward;
}

void UndoHistory::redone(UndoStep back)
{
    // Goes past recordStep(), which would clear the steps still waiting to be redone.
    keep(std::move(back));
}

} // namespace vornel
