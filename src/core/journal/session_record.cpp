#include "core/journal/session_record.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace vornel::journal {

namespace {

// The kinds of record and of change, each one byte.
enum : unsigned char {
    kStep = 'T',
    kSnapshot = 'S',
    kEnd = 'E',
    kInserted = 'i',
    kReplaced = 'r',
    kRemoved = 'd',
    kRecalculated = 'c',
    kBeside = 'b',
};

// Integers little-endian; an amount as its ten bytes of 80-bit extended precision.
class Out {
public:
    explicit Out(std::string& bytes) : m_bytes(bytes) {}
    void byte(unsigned char b) { m_bytes.push_back(static_cast<char>(b)); }
    void u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<unsigned char>(v >> (8 * i)));
    }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void text(std::string_view t)
    {
        u64(t.size());
        m_bytes.append(t);
    }
    void amount(Amount a)
    {
        static_assert(sizeof(Amount) >= 10);
        char raw[sizeof(Amount)] = {};
        std::memcpy(raw, &a, sizeof(Amount));
        m_bytes.append(raw, 10);
    }

private:
    std::string& m_bytes;
};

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
    std::uint64_t u64()
    {
        need(8);
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(m_bytes[static_cast<std::size_t>(i)]);
        m_bytes.remove_prefix(8);
        return v;
    }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    // A signed integer that must fit T.
    template <class T> T fitting()
    {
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
    std::string_view text()
    {
        const std::size_t n = count();
        const std::string_view t = m_bytes.substr(0, n);
        m_bytes.remove_prefix(n);
        return t;
    }
    Amount amount()
    {
        need(10);
        Amount a = 0;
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

BesideLines beside(In& in)
{
    if (in.byte() != kBeside)
        throw std::invalid_argument("journal record: no state");
    BesideLines s;
    s.selected = in.fitting<long>();
    s.top = in.fitting<long>();
    s.entryText = std::string(in.text());
    s.caret = in.fitting<int>();
    s.selectionLength = in.fitting<int>();
    s.calculator.Accumulator = in.amount();
    s.calculator.PendingOp = operatorOf(in.byte());
    s.calculator.EntryTyped = flag(in);
    s.calculator.TapeClosed = flag(in);
    s.keypadEnabled = flag(in);
    s.precision = precisionOf(in.byte());
    return s;
}

void putLines(Out& out, const std::vector<std::string_view>& lines)
{
    out.u64(lines.size());
    for (std::string_view line : lines)
        out.text(line);
}

std::vector<std::string_view> lines(In& in)
{
    const std::size_t n = in.count();
    std::vector<std::string_view> read;
    read.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        read.push_back(in.text());
    return read;
}

void putChange(Out& out, const LineChange& change)
{
    std::visit(
        [&out](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, LinesInserted>) {
                out.byte(kInserted);
                out.u64(c.first);
                putLines(out, c.lines);
            } else if constexpr (std::is_same_v<C, LineReplaced>) {
                out.byte(kReplaced);
                out.u64(c.index);
                out.text(c.text);
            } else if constexpr (std::is_same_v<C, LinesRemoved>) {
                out.byte(kRemoved);
                out.u64(c.first);
                out.u64(c.count);
            } else {
                out.byte(kRecalculated);
                out.byte(byteOf(c.precision));
            }
        },
        change);
}

} // namespace

bool BesideLines::sameAs(const BesideLines& other) const
{
    return selected == other.selected && top == other.top && entryText == other.entryText &&
           caret == other.caret && selectionLength == other.selectionLength &&
           calculator.sameAs(other.calculator) && keypadEnabled == other.keypadEnabled &&
           precision == other.precision;
}

std::string encode(const Record& record)
{
    std::string bytes;
    Out out(bytes);
    std::visit(
        [&out](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, StepRecord>) {
                out.byte(kStep);
                for (const LineChange& change : r.changes)
                    putChange(out, change);
                put(out, r.after);
            } else if constexpr (std::is_same_v<R, SnapshotRecord>) {
                out.byte(kSnapshot);
                putLines(out, r.lines);
                put(out, r.beside);
            } else {
                out.byte(kEnd);
                put(out, r.beside);
            }
        },
        record);
    return bytes;
}

Record decode(std::string_view payload)
{
    In in(payload);
    Record record;
    switch (in.byte()) {
    case kStep: {
        StepRecord step;
        while (in.peek() != kBeside) {
            const unsigned char kind = in.byte();
            if (kind == kInserted) {
                const std::size_t first = static_cast<std::size_t>(in.u64());
                step.changes.push_back(LinesInserted{first, lines(in)});
            } else if (kind == kReplaced) {
                const std::size_t index = static_cast<std::size_t>(in.u64());
                step.changes.push_back(LineReplaced{index, in.text()});
            } else if (kind == kRemoved) {
                const std::size_t first = static_cast<std::size_t>(in.u64());
                step.changes.push_back(LinesRemoved{first, static_cast<std::size_t>(in.u64())});
            } else if (kind == kRecalculated) {
                step.changes.push_back(Recalculated{precisionOf(in.byte())});
            } else {
                throw std::invalid_argument("journal record: no change of the lines");
            }
        }
        step.after = beside(in);
        record = std::move(step);
        break;
    }
    case kSnapshot: {
        SnapshotRecord snapshot;
        snapshot.lines = lines(in);
        snapshot.beside = beside(in);
        record = std::move(snapshot);
        break;
    }
    case kEnd:
        record = EndRecord{beside(in)};
        break;
    default:
        throw std::invalid_argument("journal record of no kind");
    }
    if (!in.atEnd())
        throw std::invalid_argument("journal record: bytes past its end");
    return record;
}

} // namespace vornel::journal
