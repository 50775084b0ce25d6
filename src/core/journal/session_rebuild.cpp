#include "core/journal/session_rebuild.h"

#include <deque>
#include <string>
#include <type_traits>

namespace vornel::journal {

namespace {

// Whether every change of the step stands within the tape as it will be by then, worked out
// from the number of lines alone, so that a step is made whole or not at all.
bool fits(const StepRecord& step, std::size_t count)
{
    for (const LineChange& change : step.changes) {
        if (const auto* inserted = std::get_if<LinesInserted>(&change)) {
            if (inserted->first > count)
                return false;
            count += inserted->lines.size();
        } else if (const auto* replaced = std::get_if<LineReplaced>(&change)) {
            if (replaced->index >= count)
                return false;
        } else if (const auto* removed = std::get_if<LinesRemoved>(&change)) {
            if (removed->first > count || removed->count > count - removed->first)
                return false;
            count -= removed->count;
        }
    }
    return true;
}

// The changes made onto the tape, with the lines that steps append at its end gathered and
// appended many at a time: a session that keyed a million amounts is a
// million steps of one line each. The texts of the gathered lines point into the payloads or
// into `store`, which is kept until they are appended, and the texts of a record's other changes
// until the record is made.
class Maker {
public:
    Maker(Tape& tape, const Recalculation& recalculate) : m_tape(tape), m_recalculate(recalculate)
    {
    }
    std::size_t count() const { return m_tape.count() + m_gathered.size(); }
    std::deque<std::string>& store() { return m_store; }

    void make(const LineChange& change)
    {
        if (const auto* inserted = std::get_if<LinesInserted>(&change);
            inserted && inserted->first == count()) {
            m_gathered.insert(m_gathered.end(), inserted->lines.begin(), inserted->lines.end());
            return;
        }
        flush();
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<C, LinesInserted>) {
                    for (std::size_t k = 0; k < c.lines.size(); ++k)
                        m_tape.insert(static_cast<long>(c.first + k), c.lines[k]);
                } else if constexpr (std::is_same_v<C, LineReplaced>) {
                    m_tape.replace(static_cast<long>(c.index), c.text);
                } else if constexpr (std::is_same_v<C, LinesRemoved>) {
                    if (c.first + c.count == m_tape.count())
                        m_tape.removeFrom(static_cast<long>(c.first));
                    else
                        for (std::size_t k = 0; k < c.count; ++k)
                            m_tape.remove(static_cast<long>(c.first));
                } else {
                    // A fault of the arithmetic stops the recalculation where it stopped when
                    // the step was made, and was told then: the lines stand as it left them.
                    try {
                        m_recalculate(m_tape, c.precision);
                    } catch (const std::exception&) {
                    }
                }
            },
            change);
    }
    // The whole tape from a snapshot's payload; what was gathered is of the tape it replaces.
    void replaceAll(std::string_view payload)
    {
        m_gathered.clear();
        m_tape.clear();
        SnapshotLines lines(payload);
        m_tape.appendLinesFrom(lines);
    }
    // The gathered lines onto the tape.
    void flush()
    {
        if (!m_gathered.empty())
            m_tape.appendLines(m_gathered);
        m_gathered.clear();
    }
    // At the end of a record: the texts it decoded go, once no gathered line points into them;
    // the gathered lines go onto the tape when there are many.
    void doneWith()
    {
        if (m_gathered.size() >= kGathered)
            flush();
        if (m_gathered.empty())
            m_store.clear();
    }

private:
    static constexpr std::size_t kGathered = 1 << 16;
    Tape& m_tape;
    const Recalculation& m_recalculate;
    std::vector<std::string_view> m_gathered;
    std::deque<std::string> m_store;
};

} // namespace

Rebuilt rebuild(const std::vector<std::string_view>& payloads, Tape& tape,
                const Recalculation& recalculate)
{
    Rebuilt r;
    Maker maker(tape, recalculate);
    Record record;
    for (std::string_view payload : payloads) {
        try {
            decode(payload, maker.store(), record, false);
            if (const auto* step = std::get_if<StepRecord>(&record)) {
                if (!fits(*step, maker.count()))
                    break;
                for (const LineChange& change : step->changes)
                    maker.make(change);
                r.beside = step->after;
                r.closed = false;
            } else if (const auto* snapshot = std::get_if<SnapshotRecord>(&record)) {
                maker.replaceAll(payload);
                r.beside = snapshot->beside;
                r.closed = false;
            } else {
                r.beside = std::get<EndRecord>(record).beside;
                r.closed = true;
            }
            maker.doneWith();
        } catch (const std::exception&) {
            break;
        }
        r.anyRecord = true;
        ++r.recordsUsed;
    }
    maker.flush();
    return r;
}

} // namespace vornel::journal
