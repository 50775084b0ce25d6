// The journal of the window's session: each journaled command hands over the changes of the lines
// it made, in order, and the state beside them after it; the close hands over the whole state.
// File > Reopen last tape brings back the end state of a session that ended, as one undo step.
#include <chrono>

#include "core/form.h"

namespace vornel {

namespace {

std::int64_t now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The step record of the changes of the lines since the last journaled command and of the state
// beside them after it, made in `payload`.
void writeStep(std::string& payload, const Tape::Forward& forward, const FormState& after)
{
    journal::StepWriter step(payload, now());
    for (const Tape::Forward::Entry& e : forward.entries()) {
        switch (e.kind) {
        case Tape::Forward::Inserted:
            step.inserted(e.index, e.count);
            for (std::size_t k = 0; k < e.count; ++k)
                step.line(forward.text(e.firstText + k));
            break;
        case Tape::Forward::Replaced:
            step.replaced(e.index, forward.text(e.firstText));
            break;
        case Tape::Forward::Removed:
            step.removed(e.index, e.count);
            break;
        case Tape::Forward::Recalculated:
            step.recalculated(e.precision);
            break;
        }
    }
    step.end(after);
}

std::vector<std::string_view> allLines(const Tape& tape)
{
    std::vector<std::string_view> lines;
    lines.reserve(tape.count());
    for (std::size_t i = 0; i < tape.count(); ++i)
        lines.push_back(tape.line(static_cast<long>(i)));
    return lines;
}

} // namespace

std::string_view lastResultLine(const Tape& tape)
{
    for (std::size_t i = tape.count(); i-- > 0;) {
        const std::string_view line = tape.line(static_cast<long>(i));
        if (isSubtotalLine(line) || isTotalLine(line))
            return line;
    }
    return {};
}

journal::BesideLines Form::besideLines() const
{
    return captureState();
}

std::string Form::snapshotRecord() const
{
    return journal::encode(journal::SnapshotRecord{allLines(m_tape), besideLines(), now()});
}

std::function<std::string()> Form::snapshotMaker() const
{
    return [lines = m_tape.frozen(), beside = besideLines(), time = now()] {
        std::vector<std::string_view> all;
        all.reserve(lines.count());
        lines.forEachLine([&all](std::string_view line) { all.push_back(line); });
        return journal::encode(journal::SnapshotRecord{std::move(all), beside, time});
    };
}

// The journal starts from the whole state, which may hold a tape loaded before it opened.
void Form::setJournal(Journal* journal)
{
    m_journal = journal;
    m_tape.keepForward(journal != nullptr);
    if (journal)
        journal->append(snapshotRecord());
}

// A record that could not be made (no memory for it) leaves the journal behind the window: a
// snapshot of the whole state catches it up, as far as memory allows.
void Form::journalCommand() noexcept
{
    if (!m_journal)
        return;
    try {
        // One allocation holds the record: about fifty bytes for a committed amount, at most
        // the texts and their counts for many lines.
        const Tape::Forward& forward = m_tape.forward();
        std::string payload;
        payload.reserve(128 + forward.textBytes() + 4 * forward.textCount());
        writeStep(payload, forward, captureState());
        m_tape.clearForward();
        m_journal->append(std::move(payload));
        // The snapshot is made off the window's thread, from the lines as they stand.
        if (m_journal->wantsSnapshot())
            m_journal->compactLater(snapshotMaker());
    } catch (...) {
        m_tape.clearForward();
        try {
            m_journal->append(snapshotRecord());
        } catch (...) {
        }
    }
}

// What the lines changed since the last journaled command (nothing, as a rule) goes first.
void Form::endJournal()
{
    if (!m_journal)
        return;
    if (!m_tape.forward().empty())
        m_journal->append(snapshotRecord());
    m_tape.clearForward();
    m_journal->append(journal::encode(
        journal::EndRecord{besideLines(), now(), m_tape.count(), lastResultLine(m_tape)}));
    m_journal = nullptr;
    m_tape.keepForward(false);
}

// As Undo brings a state back: the focus goes to the entry first, then the lines and the state
// beside them; the undo step leads back to the tape as it stood.
void Form::reopenTape(std::size_t which)
{
    if (!m_journal)
        return;
    Tape reopened(m_tape.viewRows());
    FormState beside;
    if (!m_journal->reopen(which, reopened, beside))
        return;
    focusEntry();
    const Step step(*this, true);
    m_tape.clear();
    m_tape.appendLinesOf(reopened);
    restoreState(beside);
}

} // namespace vornel
