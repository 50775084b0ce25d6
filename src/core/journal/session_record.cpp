/*
 * Turns the journal's records into bytes and back. encode() and StepWriter append through Out, and
 * decode() takes the same fields in the same order through In, throwing std::invalid_argument at
 * the first byte that does not fit. A line's text read back is a view, into the payload when it
 * has no leading blanks and into the caller's store when it has, so both must outlive the record.
 * SnapshotLines walks a snapshot's lines a bufferful at a time, for a rebuild that does not want
 * them all in memory at once.
 */
#include "core/journal/session_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace vornel::journal {

namespace {

// The kinds of record and of change, each one byte.
enum : unsigned char {
    // These values stand in the journals on disk: changing one makes the files already written
    // unreadable. kBeside opens the state that closes a record, and so also marks the end of a
    // step's changes.
    kStep = 'T',
    kSnapshot = 'S',
    kEnd = 'E',
    kInserted = 'i',
    kReplaced = 'r',
    kRemoved = 'd',
    kRecalculated = 'c',
    kBeside = 'b',
};

// The room of each string of a record's store, for many texts.
constexpr std::size_t kStoreRoom = std::size_t{64} << 10;

// Integers as LEB128 (seven bits a byte, the lowest first), signed ones zigzagged first; a text
// as the count of its leading blanks, the length of the rest and the rest; an amount as its ten
// bytes of 80-bit extended precision.
class Out {
public:
    explicit Out(std::string& bytes) : m_bytes(bytes) {}
    void reserveMore(std::size_t n) { m_bytes.reserve(m_bytes.size() + n); }
    void byte(unsigned char b) { m_bytes.push_back(static_cast<char>(b)); }
    void u64(std::uint64_t v)
    {
        // Ten bytes are enough for 64 bits at seven a byte. 300 becomes AC 02: its low seven bits,
        // 2C, with the top bit set because more follows, then 2.
        char buffer[10];
        std::size_t n = 0;
        while (v >= 0x80) {
            buffer[n++] = static_cast<char>(v | 0x80);
            v >>= 7;
        }
        buffer[n++] = static_cast<char>(v);
        m_bytes.append(buffer, n);
    }
    void i64(std::int64_t v)
    {
        // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The shift is
        // made on the unsigned value, so that no sign bit is shifted.
        u64((static_cast<std::uint64_t>(v) << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0));
    }
    void text(std::string_view t)
    {
        // Two blanks and "12.50" are written as 2, 5, "12.50"; a line of three blanks as 3, 0 and
        // no text. Only the space counts as a blank, a tab belongs to the rest.
        std::size_t blanks = 0;
        while (blanks < t.size() && t[blanks] == ' ')
            ++blanks;
        u64(blanks);
        u64(t.size() - blanks);
        m_bytes.append(t.substr(blanks));
    }
    void amount(Amount a)
    {
        static_assert(sizeof(Amount) >= 10);
        char raw[sizeof(Amount)] = {};
        // The whole object is copied out first, then its first ten bytes kept: what an Amount
        // holds past them is padding with no settled value, and would make equal amounts differ in
        // the file.
        std::memcpy(raw, &a, sizeof(Amount));
        m_bytes.append(raw, 10);
    }

private:
    std::string& m_bytes;
};

// Reads from the front of a view and drops what it has read, so the order of the calls is the
// order of the fields. It owns nothing, and checks that the bytes are there before it takes them.
class In {
public:
    explicit In(std::string_view bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_bytes.empty(); }
    unsigned char peek() const
    {
        need(1);
        return static_cast<unsigned char>(m_bytes.front());
    }
    unsigned char byte()
    {
        need(1);
        const auto b = static_cast<unsigned char>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return b;
    }
    // A number written in its fewest bytes: a longer spelling of it is refused, so that every
    // number has one spelling.
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const unsigned char b = byte();
            // The tenth byte has room for bit 63 alone. Anything above 1 is refused, a set
            // continuation bit included, so the loop ends here at the latest and never shifts past
            // 63.
            if (shift == 63 && b > 1)
                throw std::invalid_argument("journal record: a number past 64 bits");
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                // A last byte of zero adds nothing: 80 00 would be a second spelling of 0. The
                // single byte 00 is the proper one, hence the test of the shift.
                if (b == 0 && shift > 0)
                    throw std::invalid_argument(
                        "journal record: a number in more bytes than it needs");
                return v;
            }
        }
    }
    std::int64_t i64()
    {
        const std::uint64_t z = u64();
        // Undoes the zigzag: the lowest bit becomes a mask of all ones or all zeros. 5 gives 2
        // with every bit turned over, which is -3; 4 gives 2.
        return static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
    }
    // A signed integer that must fit T.
    template <class T> T fitting()
    {
        // The range depends on the platform for long, which has 32 bits on Windows and 64 on
        // 64-bit Linux: a position written on one may be refused on the other.
        const std::int64_t v = i64();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
            throw std::invalid_argument("journal record: a number out of range");
        return static_cast<T>(v);
    }
    std::size_t count()
    {
        const std::uint64_t n = u64();
        // No count can pass the bytes that are left: each thing counted takes one at least.
        if (n > m_bytes.size())
            throw std::invalid_argument("journal record: count past its end");
        return static_cast<std::size_t>(n);
    }
    // A line's leading blanks are put back from their count: the text is made in `store`, which
    // keeps it for as long as the record read.
    std::string_view text(std::deque<std::string>& store)
    {
        std::size_t blanks = 0;
        const std::string_view rest = text(blanks);
        // This view points into the payload itself, with nothing copied.
        if (blanks == 0)
            return rest;
        // The texts share the store's strings, many to a string: a string takes more only
        // within the room it has, so that the texts made in it before never move.
        const std::size_t size = blanks + rest.size();
        if (store.empty() || store.back().capacity() - store.back().size() < size) {
            // The store is a deque because adding at its end leaves the strings before in place. A
            // short string may keep its characters inside itself, so moving it would break the
            // views into it.
            store.emplace_back();
            // The room follows what is left of the payload, so that a small record does not take
            // 64 KiB: with 100 bytes left it is 400, or the text's own size when that is more.
            store.back().reserve(std::max(size, std::min(kStoreRoom, 4 * m_bytes.size())));
        }
        std::string& into = store.back();
        const std::size_t at = into.size();
        into.append(blanks, ' ');
        into.append(rest);
        // The substr is the view's, not the string's, which would return a copy that dies at once.
        return std::string_view(into).substr(at, size);
    }
    // A line as its count of leading blanks and the rest, in the payload.
    std::string_view text(std::size_t& blanks)
    {
        // Read with u64() and not count(): the blanks take no bytes in the payload, so their
        // number may rightly pass what is left of it.
        const std::uint64_t counted = u64();
        const std::size_t n = count();
        const std::string_view rest = m_bytes.substr(0, n);
        m_bytes.remove_prefix(n);
        // put() and the other writers count every leading blank, so a rest that starts with one is
        // a second spelling of the same line.
        if (!rest.empty() && rest.front() == ' ')
            throw std::invalid_argument("journal record: blanks not counted");
        // The limit keeps a few damaged bytes from asking for a huge run of blanks, and is checked
        // before the number is narrowed to size_t.
        if (counted > kLongestLine)
            throw std::invalid_argument("journal record: a line past the longest");
        blanks = static_cast<std::size_t>(counted);
        return rest;
    }
    std::string_view rest() const { return m_bytes; }
    Amount amount()
    {
        need(10);
        Amount a = 0;
        // Zeroed first, so that the bytes past the ten that were stored have a known value in the
        // Amount.
        char raw[sizeof(Amount)] = {};
        std::memcpy(raw, m_bytes.data(), 10);
        std::memcpy(&a, raw, sizeof(Amount));
        m_bytes.remove_prefix(10);
        return a;
    }

private:
    void need(std::size_t n) const
    {
        if (m_bytes.size() < n)
            throw std::invalid_argument("journal record cut short");
    }
    std::string_view m_bytes;
};

// The inverse of byteOf(): the two must change together, and a number already in use must keep its
// meaning.
PrecisionMode precisionOf(unsigned char b)
{
    switch (b) {
    case 0:
        return PrecisionMode::Whole;
    case 1:
        return PrecisionMode::TwoDecimals;
    case 2:
        return PrecisionMode::Floating;
    default:
        throw std::invalid_argument("journal record: no precision mode");
    }
}

unsigned char byteOf(PrecisionMode mode)
{
    // Without a default, a compiler that checks switches over enums can point out a mode added
    // later; until it has a case here it would be written as 2, and read back as Floating.
    switch (mode) {
    case PrecisionMode::Whole:
        return 0;
    case PrecisionMode::TwoDecimals:
        return 1;
    case PrecisionMode::Floating:
        break;
    }
    return 2;
}

Operator operatorOf(unsigned char b)
{
    // The operator's own enum value is what put() writes, so the order of Operator is part of the
    // format, and an operator placed after None would be refused here.
    if (b > static_cast<unsigned char>(Operator::None))
        throw std::invalid_argument("journal record: no operator");
    return static_cast<Operator>(b);
}

bool flag(In& in)
{
    const unsigned char b = in.byte();
    if (b > 1)
        throw std::invalid_argument("journal record: no flag");
    return b == 1;
}

// beside() reads these fields back in this very order, with nothing between them to tell one from
// the next: a field added or moved here must be so there too.
void put(Out& out, const BesideLines& s)
{
    out.byte(kBeside);
    out.i64(s.selected);
    out.i64(s.top);
    out.text(s.entryText);
    out.i64(s.caret);
    out.i64(s.selectionLength);
    out.amount(s.calculator.Accumulator);
    out.byte(static_cast<unsigned char>(s.calculator.PendingOp));
    out.byte(s.calculator.EntryTyped ? 1 : 0);
    out.byte(s.calculator.TapeClosed ? 1 : 0);
    out.byte(s.keypadEnabled ? 1 : 0);
    out.byte(byteOf(s.precision));
}

void beside(In& in, std::deque<std::string>& store, BesideLines& s)
{
    if (in.byte() != kBeside)
        throw std::invalid_argument("journal record: no state");
    s.selected = in.fitting<long>();
    s.top = in.fitting<long>();
    // Copied, unlike the lines, so the entry's text does not depend on the payload or the store.
    s.entryText.assign(in.text(store));
    s.caret = in.fitting<int>();
    s.selectionLength = in.fitting<int>();
    s.calculator.Accumulator = in.amount();
    s.calculator.PendingOp = operatorOf(in.byte());
    s.calculator.EntryTyped = flag(in);
    s.calculator.TapeClosed = flag(in);
    s.keypadEnabled = flag(in);
    s.precision = precisionOf(in.byte());
}

void putLines(Out& out, const std::vector<std::string_view>& lines)
{
    // An estimate that spares the string from growing many times: two bytes a line cover the
    // blanks and the length while both are below 128, and the 10 added covers the longest count.
    // Longer lines just make the string grow.
    std::size_t bytes = 0;
    for (std::string_view line : lines)
        bytes += line.size() + 2;
    out.reserveMore(bytes + 10);
    out.u64(lines.size());
    for (std::string_view line : lines)
        out.text(line);
}

void lines(In& in, std::deque<std::string>& store, std::vector<std::string_view>& read)
{
    const std::size_t n = in.count();
    read.clear();
    // count() has already refused a number above the bytes left, so a damaged count cannot ask for
    // room out of proportion to the payload.
    read.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        read.push_back(in.text(store));
}

// Goes through StepWriter, so a step encoded whole and one written piece by piece have the same
// bytes.
void putChange(StepWriter& step, const LineChange& change)
{
    std::visit(
        [&step](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, LinesInserted>) {
                step.inserted(c.first, c.lines.size());
                for (std::string_view line : c.lines)
                    step.line(line);
            } else if constexpr (std::is_same_v<C, LineReplaced>) {
                step.replaced(c.index, c.text);
            } else if constexpr (std::is_same_v<C, LinesRemoved>) {
                step.removed(c.first, c.count);
            } else {
                step.recalculated(c.precision);
            }
        },
        change);
}

} // namespace

// Starts a step, dropping what the payload held. The changes follow in the order they were made,
// then end(), once. The string is the caller's and must outlive the writer.
StepWriter::StepWriter(std::string& payload, std::int64_t time) : m_payload(payload)
{
    m_payload.clear();
    Out out(m_payload);
    out.byte(kStep);
    out.i64(time);
}

// Must be followed by exactly `count` calls of line(): the reader takes that many texts before it
// looks for another change.
void StepWriter::inserted(std::size_t first, std::size_t count)
{
    Out out(m_payload);
    out.byte(kInserted);
    out.u64(first);
    out.u64(count);
}

void StepWriter::line(std::string_view text)
{
    Out(m_payload).text(text);
}

void StepWriter::replaced(std::size_t index, std::string_view text)
{
    Out out(m_payload);
    out.byte(kReplaced);
    out.u64(index);
    out.text(text);
}

void StepWriter::removed(std::size_t first, std::size_t count)
{
    Out out(m_payload);
    out.byte(kRemoved);
    out.u64(first);
    out.u64(count);
}

void StepWriter::recalculated(PrecisionMode precision)
{
    Out out(m_payload);
    out.byte(kRecalculated);
    out.byte(byteOf(precision));
}

// A step without this cannot be read: decode() goes on looking for changes until it meets the
// state's first byte, and throws when the payload runs out.
void StepWriter::end(const BesideLines& after)
{
    Out out(m_payload);
    put(out, after);
}

std::string encode(const Record& record)
{
    std::string bytes;
    bytes.reserve(64);
    Out out(bytes);
    std::visit(
        [&out, &bytes](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, StepRecord>) {
                // StepWriter clears `bytes`, the string `out` writes to as well; nothing has been
                // written by then, so nothing is lost.
                StepWriter step(bytes, r.time);
                for (const LineChange& change : r.changes)
                    putChange(step, change);
                step.end(r.after);
            } else if constexpr (std::is_same_v<R, SnapshotRecord>) {
                out.byte(kSnapshot);
                out.i64(r.time);
                putLines(out, r.lines);
                put(out, r.beside);
            } else {
                out.byte(kEnd);
                out.i64(r.time);
                out.u64(r.lineCount);
                out.text(r.lastResult);
                put(out, r.beside);
            }
        },
        record);
    return bytes;
}

Record decode(std::string_view payload, std::deque<std::string>& store)
{
    Record record;
    decode(payload, store, record);
    return record;
}

// A step read into a step record that `record` held keeps the room of its changes and of their
// lines, so that reading a journal's million steps takes no memory a step.
void decode(std::string_view payload, std::deque<std::string>& store, Record& record,
            bool snapshotLines)
{
    // A step is read straight into `record`, so a throw can leave it part old and part new: it
    // must not be used then, and rebuild() stops there.
    In in(payload);
    switch (in.byte()) {
    case kStep: {
        StepRecord* step = std::get_if<StepRecord>(&record);
        if (!step)
            step = &record.emplace<StepRecord>();
        step->time = in.i64();
        // Counts the changes read so far; next() hands out the entries of the step read before,
        // and adds one only when those run out.
        std::size_t made = 0;
        const auto next = [&]() -> LineChange& {
            if (made == step->changes.size())
                step->changes.emplace_back();
            return step->changes[made++];
        };
        while (in.peek() != kBeside) {
            const unsigned char kind = in.byte();
            if (kind == kInserted) {
                const std::size_t first = static_cast<std::size_t>(in.u64());
                LineChange& change = next();
                auto* inserted = std::get_if<LinesInserted>(&change);
                // An entry that already holds inserted lines is kept, as a new one would give up
                // the room of its vector; lines() empties it before filling it.
                if (!inserted)
                    inserted = &change.emplace<LinesInserted>();
                inserted->first = first;
                lines(in, store, inserted->lines);
            } else if (kind == kReplaced) {
                const std::size_t index = static_cast<std::size_t>(in.u64());
                next() = LineReplaced{index, in.text(store)};
            } else if (kind == kRemoved) {
                const std::size_t first = static_cast<std::size_t>(in.u64());
                next() = LinesRemoved{first, static_cast<std::size_t>(in.u64())};
            } else if (kind == kRecalculated) {
                next() = Recalculated{precisionOf(in.byte())};
            } else {
                throw std::invalid_argument("journal record: no change of the lines");
            }
        }
        // Drops what is left of a longer step before: after one of five changes, a step of two
        // leaves three old ones to erase.
        step->changes.erase(step->changes.begin() + static_cast<std::ptrdiff_t>(made),
                            step->changes.end());
        beside(in, store, step->after);
        break;
    }
    case kSnapshot: {
        SnapshotRecord snapshot;
        snapshot.time = in.i64();
        if (snapshotLines) {
            lines(in, store, snapshot.lines);
        } else {
            // The lines are still gone through one by one, since their lengths differ and the
            // state stands after the last; so a damaged line is found here, before rebuild()
            // clears the tape for the snapshot.
            std::size_t blanks = 0;
            for (std::size_t n = in.count(); n > 0; --n)
                in.text(blanks);
        }
        beside(in, store, snapshot.beside);
        record = std::move(snapshot);
        break;
    }
    case kEnd: {
        EndRecord end;
        end.time = in.i64();
        end.lineCount = in.u64();
        end.lastResult = in.text(store);
        beside(in, store, end.beside);
        record = std::move(end);
        break;
    }
    default:
        throw std::invalid_argument("journal record of no kind");
    }
    // A payload is one record and nothing more; bytes left over mean that it was not read as it
    // was written.
    if (!in.atEnd())
        throw std::invalid_argument("journal record: bytes past its end");
}

SnapshotLines::SnapshotLines(std::string_view payload)
{
    // Reads past the kind, the time and the count, leaving m_rest at the first line. The payload
    // is not copied and must stay for as long as lines are taken from it.
    In in(payload);
    if (in.byte() != kSnapshot)
        throw std::invalid_argument("journal record: no snapshot");
    in.i64();
    m_left = in.count();
    m_rest = in.rest();
}

// As many lines as the buffer holds with their blanks put back, one at least; a line's own
// text when it has none.
std::size_t SnapshotLines::nextLines(std::string_view* lines, std::size_t max)
{
    constexpr std::size_t kRoom = std::size_t{1} << 16;
    // The views given by the call before may point into this buffer, so the caller must be done
    // with them before it asks for more.
    m_buffer.clear();
    if (m_buffer.capacity() < kRoom)
        m_buffer.reserve(kRoom);
    std::size_t n = 0;
    while (n < max && m_left > 0) {
        In in(m_rest);
        std::size_t blanks = 0;
        const std::string_view rest = in.text(blanks);
        if (blanks == 0) {
            lines[n++] = rest;
        } else {
            const std::size_t size = blanks + rest.size();
            if (m_buffer.capacity() - m_buffer.size() < size) {
                // Growing the buffer now could move the lines already given out. The line is left
                // for the next call, as m_rest has not passed it yet: with 65,530 of 65,536 bytes
                // used, a line of 10 waits.
                if (n > 0)
                    break;
                // Nothing has been given out in this call, so the buffer is empty and may move to
                // take a line longer than its room.
                m_buffer.reserve(size);
            }
            const std::size_t at = m_buffer.size();
            m_buffer.append(blanks, ' ');
            m_buffer.append(rest);
            lines[n++] = std::string_view(m_buffer).substr(at, size);
        }
        m_rest = in.rest();
        --m_left;
    }
    // Zero means that no line is left, or that `max` was zero: the early stop above needs at least
    // one line taken.
    return n;
}

} // namespace vornel::journal
