#include "core/journal/session_rebuild.h"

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

void make(const LineChange& change, Tape& tape, const Recalculation& recalculate)
{
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, LinesInserted>) {
                if (c.first == tape.count())
                    tape.appendLines(c.lines);
                else
                    for (std::size_t k = 0; k < c.lines.size(); ++k)
                        tape.insert(static_cast<long>(c.first + k), c.lines[k]);
            } else if constexpr (std::is_same_v<C, LineReplaced>) {
                tape.replace(static_cast<long>(c.index), c.text);
            } else if constexpr (std::is_same_v<C, LinesRemoved>) {
                if (c.first + c.count == tape.count())
                    tape.removeFrom(static_cast<long>(c.first));
                else
                    for (std::size_t k = 0; k < c.count; ++k)
                        tape.remove(static_cast<long>(c.first));
            } else {
                // A fault of the arithmetic stops the recalculation where it stopped when the
                // step was made, and was told then: the lines stand as it left them.
                try {
                    recalculate(tape, c.precision);
                } catch (const std::exception&) {
                }
            }
        },
        change);
}

} // namespace

Rebuilt rebuild(const std::vector<std::string_view>& payloads, Tape& tape,
                const Recalculation& recalculate)
{
    Rebuilt r;
    std::deque<std::string> store;
    for (std::string_view payload : payloads) {
        try {
            store.clear();
            const Record record = decode(payload, store);
            if (const auto* step = std::get_if<StepRecord>(&record)) {
                if (!fits(*step, tape.count()))
                    break;
                for (const LineChange& change : step->changes)
                    make(change, tape, recalculate);
                r.beside = step->after;
                r.closed = false;
            } else if (const auto* snapshot = std::get_if<SnapshotRecord>(&record)) {
                tape.clear();
                tape.appendLines(snapshot->lines);
                r.beside = snapshot->beside;
                r.closed = false;
            } else {
                r.beside = std::get<EndRecord>(record).beside;
                r.closed = true;
            }
        } catch (const std::exception&) {
            break;
        }
        r.anyRecord = true;
        ++r.recordsUsed;
    }
    return r;
}

} // namespace vornel::journal
