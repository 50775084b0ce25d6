// The undo history's two stacks, bounded to the last kLimit steps.
#include "core/undo_history.h"

namespace vornel {

bool FormState::sameAs(const FormState& other) const
{
    return entryText == other.entryText && caret == other.caret &&
           selectionLength == other.selectionLength && calculator.sameAs(other.calculator) &&
           keypadEnabled == other.keypadEnabled && precision == other.precision &&
           tape.sameAs(other.tape);
}

void UndoHistory::recordStep(FormState before, const FormState& after)
{
    m_redo.clear();
    const std::size_t bytes = before.tape.bytesBeside(after.tape) + before.entryText.capacity();
    m_bytesKept += bytes;
    m_undo.push_back({std::move(before), bytes});
    while (m_undo.size() > kLimit || (m_undo.size() > 1 && m_bytesKept > m_byteBudget))
        dropOldest();
}

void UndoHistory::dropOldest()
{
    m_bytesKept -= m_undo.front().bytes;
    m_undo.pop_front();
}

std::optional<FormState> UndoHistory::undo(FormState current)
{
    if (m_undo.empty())
        return std::nullopt;
    Kept back = std::move(m_undo.back());
    m_undo.pop_back();
    m_bytesKept -= back.bytes;
    m_redo.push_back(std::move(current));
    return std::move(back.state);
}

// The state Redo leaves is kept for Undo at what it holds beside the state it goes to.
std::optional<FormState> UndoHistory::redo(FormState current)
{
    if (m_redo.empty())
        return std::nullopt;
    FormState forward = std::move(m_redo.back());
    m_redo.pop_back();
    const std::size_t bytes = current.tape.bytesBeside(forward.tape) + current.entryText.capacity();
    m_bytesKept += bytes;
    m_undo.push_back({std::move(current), bytes});
    while (m_undo.size() > kLimit || (m_undo.size() > 1 && m_bytesKept > m_byteBudget))
        dropOldest();
    return forward;
}

} // namespace vornel
