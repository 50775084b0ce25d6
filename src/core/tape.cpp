// The tape's lines, selection and top visible line.
#include "core/tape.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <limits>

#include "core/errors.h"
#include "core/line_facts.h"

namespace vornel {

namespace {
// A block holds up to this many lines; a full block is split in two halves.
constexpr std::size_t kBlockLines = 512;
// The most text a block of more than one line holds: its offsets are 32-bit.
constexpr std::size_t kBlockTextLimit = std::numeric_limits<std::uint32_t>::max();
} // namespace

Tape::Tape(int viewRows) : Tape(viewRows, kBlockTextLimit) {}

Tape::Tape(int viewRows, std::size_t blockTextLimit)
    : m_viewRows(viewRows < 1 ? 1 : viewRows),
      m_blockTextLimit(std::min(blockTextLimit, kBlockTextLimit))
{
}

// A block that a kept state shares is copied before it changes, so that the state keeps its
// lines as they were.
Tape::Block& Tape::writable(std::size_t block)
{
    BlockRef& b = m_blocks[block];
    if (b.use_count() > 1)
        b = std::make_shared<Block>(*b);
    else
        // Whatever another thread read of the block (a Frozen let go) comes before this change.
        std::atomic_thread_fence(std::memory_order_acquire);
    return *b;
}

Tape::State Tape::state() const
{
    State s;
    s.m_selected = m_selected;
    s.m_top = m_top;
    return s;
}

void Tape::restore(const State& s)
{
    const long selected = s.m_selected < static_cast<long>(m_count) ? s.m_selected : -1;
    if (selected != m_selected) {
        m_selected = selected;
        if (m_observer)
            m_observer->selectionChanged(m_selected);
    }
    const long top = std::clamp(s.m_top, 0L, maxTop());
    if (top != m_top) {
        m_top = top;
        if (m_observer)
            m_observer->topChanged(m_top);
    }
}

std::size_t Tape::Changes::bytes() const
{
    std::size_t bytes = m_entries.capacity() * sizeof(Entry) + m_text.capacity() +
                        m_ends.capacity() * sizeof(std::size_t) +
                        m_blocks.capacity() * sizeof(BlockRef);
    for (const BlockRef& b : m_blocks)
        bytes += sizeof(Block) + b->text.capacity() + b->ends.bytes() + b->facts.capacity();
    return bytes;
}

void Tape::recordChanges()
{
    m_changes = Changes();
    m_recording = true;
}

// What is handed over holds no room to spare: it may be kept for long.
Tape::Changes Tape::takeChanges()
{
    m_recording = false;
    Changes c = std::move(m_changes);
    m_changes = Changes();
    c.m_entries.shrink_to_fit();
    c.m_text.shrink_to_fit();
    c.m_ends.shrink_to_fit();
    c.m_blocks.shrink_to_fit();
    return c;
}

// The entries before the mark are joined by no later insertion, so that those after it are
// the changes made since.
Tape::ChangeMark Tape::changeMark()
{
    m_changes.m_joinFrom = m_changes.m_entries.size();
    return {m_changes.m_entries.size(), m_changes.m_ends.size(), m_changes.m_blocks.size(),
            m_forward.m_entries.size(), m_forward.m_ends.size()};
}

void Tape::keepForward(bool on)
{
    m_forwarding = on;
    if (!on)
        m_forward = Forward();
}

// The memory of a command's changes is kept for the next, unless a large one (a load, a paste)
// took it: that goes back.
void Tape::clearForward()
{
    if (m_forward.m_text.capacity() > (std::size_t{64} << 10) ||
        m_forward.m_ends.capacity() > (std::size_t{4} << 10)) {
        m_forward = Forward();
        return;
    }
    m_forward.m_entries.clear();
    m_forward.m_text.clear();
    m_forward.m_ends.clear();
}

void Tape::truncateForward(std::size_t entries, std::size_t texts)
{
    Forward& f = m_forward;
    f.m_entries.resize(std::min(entries, f.m_entries.size()));
    if (texts < f.m_ends.size()) {
        f.m_ends.resize(texts);
        f.m_text.resize(texts == 0 ? 0 : f.m_ends.back());
    }
    // An insertion joined to the entry at the mark after it was taken is cut back to the
    // texts it had.
    if (!f.m_entries.empty()) {
        Forward::Entry& last = f.m_entries.back();
        if (last.kind == Forward::Inserted && last.firstText + last.count > texts)
            last.count = texts - last.firstText;
    }
}

void Tape::noteRecalculated(PrecisionMode precision)
{
    if (m_forwarding)
        m_forward.m_entries.push_back(
            {Forward::Recalculated, precision, 0, 0, m_forward.m_ends.size()});
}

// Insertions at the line after the last one inserted join it, removals at the same line join.
void Tape::forwardText(Forward::Kind kind, std::size_t index, std::string_view text)
{
    if (!m_forwarding)
        return;
    Forward& f = m_forward;
    f.m_text.append(text);
    f.m_ends.push_back(f.m_text.size());
    if (kind == Forward::Inserted && !f.m_entries.empty() &&
        f.m_entries.back().kind == Forward::Inserted &&
        f.m_entries.back().index + f.m_entries.back().count == index) {
        ++f.m_entries.back().count;
        return;
    }
    f.m_entries.push_back({kind, PrecisionMode::Whole, index, 1, f.m_ends.size() - 1});
}

void Tape::forwardRemoved(std::size_t first, std::size_t count)
{
    if (!m_forwarding || count == 0)
        return;
    Forward& f = m_forward;
    if (!f.m_entries.empty() && f.m_entries.back().kind == Forward::Removed &&
        f.m_entries.back().index == first) {
        f.m_entries.back().count += count;
        return;
    }
    f.m_entries.push_back({Forward::Removed, PrecisionMode::Whole, first, count, f.m_ends.size()});
}

void Tape::rollBack(const ChangeMark& mark)
{
    Changes since;
    Changes& c = m_changes;
    since.m_entries.assign(c.m_entries.begin() + static_cast<long>(mark.entries),
                           c.m_entries.end());
    const std::size_t textFrom = mark.lines == 0 ? 0 : c.m_ends[mark.lines - 1];
    since.m_text = c.m_text.substr(textFrom);
    for (std::size_t k = mark.lines; k < c.m_ends.size(); ++k)
        since.m_ends.push_back(c.m_ends[k] - textFrom);
    since.m_blocks.assign(
        std::make_move_iterator(c.m_blocks.begin() + static_cast<long>(mark.blocks)),
        std::make_move_iterator(c.m_blocks.end()));
    c.m_entries.resize(mark.entries);
    c.m_text.resize(textFrom);
    c.m_ends.resize(mark.lines);
    c.m_blocks.resize(mark.blocks);
    const bool recording = m_recording;
    const bool forwarding = m_forwarding;
    m_recording = false;
    m_forwarding = false;
    try {
        undo(std::move(since));
    } catch (...) {
        m_recording = recording;
        m_forwarding = forwarding;
        throw;
    }
    m_recording = recording;
    m_forwarding = forwarding;
    truncateForward(mark.forwardEntries, mark.forwardTexts);
}

// The old lines and blocks of the entries are taken from the end, as the entries are undone
// from the last.
void Tape::undo(Changes changes)
{
    std::size_t line = changes.m_ends.size();
    std::size_t block = changes.m_blocks.size();
    for (auto e = changes.m_entries.rbegin(); e != changes.m_entries.rend(); ++e) {
        switch (e->kind) {
        case Changes::Inserted:
            removeLines(e->index, e->count);
            break;
        case Changes::Replaced:
            --line;
            replace(static_cast<long>(e->index), changes.oldLine(line));
            break;
        case Changes::Removed: {
            block -= e->blocks;
            std::vector<BlockRef> blocks(
                std::make_move_iterator(changes.m_blocks.begin() + static_cast<long>(block)),
                std::make_move_iterator(changes.m_blocks.begin() +
                                        static_cast<long>(block + e->blocks)));
            std::size_t blockLines = 0;
            for (const BlockRef& b : blocks)
                blockLines += b->ends.size();
            const std::size_t lines = e->count - blockLines;
            line -= lines;
            reinsert(e->index, changes, line, lines, std::move(blocks));
            break;
        }
        }
    }
}

bool Tape::leftAsItWas(const Changes& changes) const
{
    const std::vector<Changes::Entry>& entries = changes.m_entries;
    if (entries.empty())
        return true;
    const Changes::Entry& first = entries.front();
    if (first.kind == Changes::Removed && first.index == 0) {
        // Every old line is in the first entry: its own old lines, then its blocks.
        if (first.count != m_count)
            return false;
        std::size_t i = 0;
        const std::size_t blockLines = [&] {
            std::size_t n = 0;
            for (std::size_t b = 0; b < first.blocks; ++b)
                n += changes.m_blocks[b]->ends.size();
            return n;
        }();
        for (std::size_t k = 0; k < first.count - blockLines; ++k, ++i)
            if (line(static_cast<long>(i)) != changes.oldLine(k))
                return false;
        for (std::size_t b = 0; b < first.blocks; ++b) {
            const Block& block = *changes.m_blocks[b];
            for (std::size_t k = 0; k < block.ends.size(); ++k, ++i)
                if (line(static_cast<long>(i)) != blockLine(block, k))
                    return false;
        }
        return true;
    }
    // Replacements alone: each line replaced stands as its first old text.
    std::vector<std::pair<std::size_t, std::size_t>> firstOld; // line index, old line
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].kind != Changes::Replaced)
            return false;
        firstOld.emplace_back(entries[k].index, k);
    }
    std::stable_sort(firstOld.begin(), firstOld.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0; k < firstOld.size(); ++k)
        if ((k == 0 || firstOld[k].first != firstOld[k - 1].first) &&
            line(static_cast<long>(firstOld[k].first)) != changes.oldLine(firstOld[k].second))
            return false;
    return true;
}

void Tape::removeLines(std::size_t first, std::size_t count)
{
    if (first + count >= m_count) {
        removeFrom(static_cast<long>(first));
        return;
    }
    for (std::size_t k = 0; k < count; ++k)
        remove(static_cast<long>(first));
}

void Tape::reinsert(std::size_t index, const Changes& changes, std::size_t line, std::size_t lines,
                    std::vector<BlockRef> blocks)
{
    if (index < m_count) {
        for (std::size_t k = 0; k < lines; ++k)
            insert(static_cast<long>(index + k), changes.oldLine(line + k));
        return;
    }
    const std::size_t first = m_count;
    for (std::size_t k = 0; k < lines; ++k)
        appendUnnoticed(changes.oldLine(line + k));
    std::size_t blockLines = 0;
    for (BlockRef& b : blocks) {
        m_blockStart.push_back(m_count + blockLines);
        blockLines += b->ends.size();
        m_blocks.push_back(std::move(b));
    }
    if (blockLines > 0) {
        keepInserted(m_count, blockLines);
        for (std::size_t b = m_blocks.size() - blocks.size(), at = m_count; b < m_blocks.size();
             ++b) {
            forwardBlock(at, *m_blocks[b]);
            at += m_blocks[b]->ends.size();
        }
        m_count += blockLines;
    }
    if (m_observer && m_count > first)
        m_observer->linesInserted(first, m_count - first);
}

// The lines from `first` (at `p`) to the end: those of its block as old lines, the blocks after
// it whole, moved out of the tape, which drops them next.
void Tape::keepRemovedEnd(std::size_t first, const Position& p)
{
    Changes& c = m_changes;
    std::size_t whole = p.block;
    if (p.index > 0) {
        const Block& b = *m_blocks[p.block];
        for (std::size_t k = p.index; k < b.ends.size(); ++k) {
            c.m_text.append(blockLine(b, k));
            c.m_ends.push_back(c.m_text.size());
        }
        ++whole;
    }
    const std::size_t blocks = m_blocks.size() - whole;
    for (std::size_t b = whole; b < m_blocks.size(); ++b)
        c.m_blocks.push_back(std::move(m_blocks[b]));
    c.m_entries.push_back(
        {first, m_count - first, static_cast<std::uint32_t>(blocks), Changes::Removed});
}

void Tape::touched(std::size_t i)
{
    std::vector<WalkPoint>& points = m_walk.points;
    while (!points.empty() && points.back().line > i)
        points.pop_back();
}

void Tape::keepInserted(std::size_t index, std::size_t count)
{
    if (!m_recording)
        return;
    std::vector<Changes::Entry>& entries = m_changes.m_entries;
    if (entries.size() > m_changes.m_joinFrom && entries.back().kind == Changes::Inserted &&
        entries.back().index + entries.back().count == index) {
        entries.back().count += count;
        return;
    }
    entries.push_back({index, count, 0, Changes::Inserted});
}

void Tape::keepOld(Changes::Kind kind, std::size_t index, std::string_view text)
{
    if (!m_recording)
        return;
    m_changes.m_text.append(text);
    m_changes.m_ends.push_back(m_changes.m_text.size());
    m_changes.m_entries.push_back({index, 1, 0, kind});
}

Tape::Position Tape::locate(std::size_t i) const
{
    // Sequential walks read neighbouring lines: try the block of the last read first.
    std::size_t b = m_lastBlock;
    if (b >= m_blocks.size() || i < m_blockStart[b] ||
        i >= m_blockStart[b] + m_blocks[b]->ends.size()) {
        auto it = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), i);
        b = static_cast<std::size_t>(it - m_blockStart.begin()) - 1;
        m_lastBlock = b;
    }
    return {b, i - m_blockStart[b]};
}

std::string_view Tape::locatedLine(long i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_count)
        throw ListIndexError();
    Position p = locate(static_cast<std::size_t>(i));
    return blockLine(*m_blocks[p.block], p.index);
}

void Tape::rebuildStarts(std::size_t fromBlock)
{
    m_blockStart.resize(m_blocks.size());
    for (std::size_t b = fromBlock; b < m_blocks.size(); ++b)
        m_blockStart[b] = b == 0 ? 0 : m_blockStart[b - 1] + m_blocks[b - 1]->ends.size();
}

void Tape::insertIntoBlock(std::size_t block, std::size_t index, std::string_view text)
{
    if (passesLimit(*m_blocks[block], text.size())) {
        // The line becomes a block of its own between the lines before it and those after.
        if (index > 0) {
            splitBlockAt(block, index);
            ++block;
        }
        auto own = std::make_shared<Block>();
        own->text = std::string(text);
        own->ends.push_back(static_cast<std::uint32_t>(text.size()));
        facts::appendRecord(own->facts, text);
        m_blocks.insert(m_blocks.begin() + static_cast<long>(block), std::move(own));
        return;
    }
    Block& b = writable(block);
    std::size_t at = index == 0 ? 0 : b.ends[index - 1];
    b.text.insert(at, text);
    b.ends.insert(index, static_cast<std::uint32_t>(at));
    std::string record;
    facts::appendRecord(record, text);
    b.facts.insert(facts::recordOffset(b.facts, index), record);
    b.ends.add(index, static_cast<std::int64_t>(text.size()));
    if (b.ends.size() > kBlockLines)
        splitBlock(block);
}

void Tape::splitBlock(std::size_t block)
{
    splitBlockAt(block, m_blocks[block]->ends.size() / 2);
}

// Lines `index` and after become the next block; 0 < index < the block's line count.
void Tape::splitBlockAt(std::size_t block, std::size_t index)
{
    Block& b = writable(block);
    const std::uint32_t cut = b.ends[index - 1];
    auto tail = std::make_shared<Block>();
    tail->text = b.text.substr(cut);
    std::vector<std::uint32_t> ends(b.ends.size() - index);
    for (std::size_t k = index; k < b.ends.size(); ++k)
        ends[k - index] = b.ends[k] - cut;
    tail->ends.assign(ends.data(), ends.size());
    const std::size_t factsCut = facts::recordOffset(b.facts, index);
    tail->facts = b.facts.substr(factsCut);
    b.text.resize(cut);
    b.text.shrink_to_fit();
    b.ends.truncate(index);
    b.facts.resize(factsCut);
    b.facts.shrink_to_fit();
    m_blocks.insert(m_blocks.begin() + static_cast<long>(block) + 1, std::move(tail));
}

void Tape::append(std::string_view text)
{
    appendUnnoticed(text);
    if (m_observer)
        m_observer->linesInserted(m_count - 1, 1);
}

namespace {

// Lines already in memory, handed over as a file's lines are.
class Views final : public LineSource {
public:
    explicit Views(const std::vector<std::string_view>& lines) : m_lines(lines) {}
    std::size_t nextLines(std::string_view* lines, std::size_t max) override
    {
        const std::size_t n = std::min(max, m_lines.size() - m_next);
        std::copy_n(m_lines.begin() + static_cast<std::ptrdiff_t>(m_next), n, lines);
        m_next += n;
        return n;
    }
    std::string* gatheredLine() override { return nullptr; }

private:
    const std::vector<std::string_view>& m_lines;
    std::size_t m_next = 0;
};

} // namespace

void Tape::appendLines(const std::vector<std::string_view>& lines)
{
    Views views(lines);
    appendLinesFrom(views);
}

void Tape::appendUnnoticed(std::string_view text)
{
    if (m_blocks.empty() || m_blocks.back()->ends.size() >= kBlockLines ||
        passesLimit(*m_blocks.back(), text.size())) {
        // A full block's facts grow no more: what their doubling left over is given back. The
        // records stay as they are, so a kept state that shares the block sees no change.
        if (!m_blocks.empty())
            m_blocks.back()->facts.shrink_to_fit();
        m_blocks.push_back(std::make_shared<Block>());
        m_blockStart.push_back(m_count);
    }
    Block& b = writable(m_blocks.size() - 1);
    b.text.append(text);
    b.ends.push_back(static_cast<std::uint32_t>(b.text.size()));
    facts::appendRecord(b.facts, text);
    keepInserted(m_count, 1);
    forwardText(Forward::Inserted, m_count, text);
    ++m_count;
}

void Tape::appendBlock(BlockRef block)
{
    const std::size_t lines = block->ends.size();
    m_blocks.push_back(std::move(block));
    m_blockStart.push_back(m_count);
    keepInserted(m_count, lines);
    forwardBlock(m_count, *m_blocks.back());
    m_count += lines;
}

void Tape::forwardBlock(std::size_t first, const Block& b)
{
    if (m_forwarding)
        for (std::size_t k = 0; k < b.ends.size(); ++k)
            forwardText(Forward::Inserted, first + k, blockLine(b, k));
}

namespace {
// Copies a line of up to 32 bytes with moves of a fixed size, where the library's copy would be
// a call.
inline void copyLine(char* to, const char* from, std::size_t n)
{
    char head[16], tail[16];
    if (n >= 16 && n <= 32) {
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(head, from, 8);
        std::memcpy(tail, from + n - 8, 8);
        std::memcpy(to, head, 8);
        std::memcpy(to + n - 8, tail, 8);
    } else {
        std::memcpy(to, from, n);
    }
}
} // namespace

// Each block is made once, at the size of its lines: a block grown line by line would hold up
// to half again as much as its lines need. Its lines' bytes, ends and records are gathered in
// buffers used again for every block, so that a block goes on from one batch of the source into
// the next (where the source's batch ends before the block is full, at the end of the reader's
// buffer) without growing, and then copied into the block at once. A block takes at most
// kBlockLines lines and kLoadBlockBytes of text; a longer line is a block of its own, and a line
// that the source gathered in a string of its own is taken over as the block's text.
void Tape::appendLinesFrom(LineSource& source)
{
    // The most text whose line ends take two bytes each.
    constexpr std::size_t kLoadBlockBytes = 0xffff;
    const std::size_t textLimit = std::min(kLoadBlockBytes, m_blockTextLimit);
    const std::size_t first = m_count;
    const std::unique_ptr<char[]> text(new char[textLimit]);
    const std::unique_ptr<std::uint32_t[]> ends(new std::uint32_t[kBlockLines]);
    const std::unique_ptr<char[]> records(new char[kBlockLines * facts::kMaxRecordBytes]);
    std::size_t lines = 0, textSize = 0, recordsSize = 0; // of the block being made
    auto close = [&] {
        if (lines == 0)
            return;
        auto b = std::make_shared<Block>();
        b->text = std::string(text.get(), textSize);
        b->ends.assign(ends.get(), lines);
        b->facts = std::string(records.get(), recordsSize);
        lines = textSize = recordsSize = 0;
        appendBlock(std::move(b));
    };
    auto ownBlock = [&](std::string&& line) {
        close();
        auto b = std::make_shared<Block>();
        b->text = std::move(line);
        b->ends.push_back(static_cast<std::uint32_t>(b->text.size()));
        facts::appendRecord(b->facts, b->text);
        appendBlock(std::move(b));
    };
    auto notice = [&] {
        if (m_observer && m_count > first)
            m_observer->linesInserted(first, m_count - first);
    };
    try {
        std::string_view batch[kBlockLines];
        // No more lines asked for than the block being made takes, so that a block goes on
        // into the next batch only where the source's batch ended early.
        while (const std::size_t n = source.nextLines(batch, kBlockLines - lines)) {
            if (std::string* gathered = source.gatheredLine()) {
                ownBlock(std::move(*gathered));
                continue;
            }
            for (std::size_t k = 0; k < n; ++k) {
                const std::string_view line = batch[k];
                if (line.size() > textLimit) {
                    ownBlock(std::string(line));
                    continue;
                }
                // A line that would take the block's text past its limit starts the next one.
                if (textSize + line.size() > textLimit)
                    close();
                copyLine(text.get() + textSize, line.data(), line.size());
                textSize += line.size();
                ends[lines++] = static_cast<std::uint32_t>(textSize);
                recordsSize += facts::writeRecord(records.get() + recordsSize, line);
                if (lines == kBlockLines)
                    close();
            }
        }
        close();
    } catch (...) {
        try {
            close();
        } catch (...) {
            // Out of memory for the block being made: its lines are lost.
        }
        notice();
        throw;
    }
    notice();
}

void Tape::appendLinesOf(const Tape& other)
{
    const std::size_t first = m_count;
    const std::vector<BlockRef> blocks = other.m_blocks; // `other` may be this tape
    try {
        for (const BlockRef& b : blocks)
            if (!b->ends.empty())
                appendBlock(b);
    } catch (...) {
        if (m_observer && m_count > first)
            m_observer->linesInserted(first, m_count - first);
        throw;
    }
    if (m_observer && m_count > first)
        m_observer->linesInserted(first, m_count - first);
}

void Tape::insert(long i, std::string_view text)
{
    if (i < 0 || static_cast<std::size_t>(i) > m_count)
        throw ListIndexError();
    if (static_cast<std::size_t>(i) == m_count) {
        append(text);
        return;
    }
    touched(static_cast<std::size_t>(i));
    keepInserted(static_cast<std::size_t>(i), 1);
    forwardText(Forward::Inserted, static_cast<std::size_t>(i), text);
    Position p = locate(static_cast<std::size_t>(i));
    insertIntoBlock(p.block, p.index, text);
    rebuildStarts(p.block);
    m_lastBlock = 0;
    ++m_count;
    if (m_selected >= i)
        ++m_selected;
    if (m_observer)
        m_observer->linesInserted(static_cast<std::size_t>(i), 1);
}

void Tape::replace(long i, std::string_view text)
{
    replaceLine(i, text, false, kNoRecord);
}

std::ptrdiff_t Tape::rewriteResult(long i, std::string_view text, std::size_t record)
{
    return replaceLine(i, text, true, record);
}

std::ptrdiff_t Tape::replaceLine(long i, std::string_view text, bool result, std::size_t record)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_count)
        throw ListIndexError();
    Position p = locate(static_cast<std::size_t>(i));
    {
        const Block& b = *m_blocks[p.block];
        const std::size_t oldSize = blockLine(b, p.index).size();
        if (b.ends.size() > 1 && b.text.size() - oldSize + text.size() > m_blockTextLimit) {
            // The longer line becomes a block of its own.
            const std::size_t first = p.block;
            if (p.index + 1 < b.ends.size())
                splitBlockAt(p.block, p.index + 1);
            if (p.index > 0) {
                splitBlockAt(p.block, p.index);
                p = {p.block + 1, 0};
            }
            rebuildStarts(first);
            m_lastBlock = 0;
            // Where its record starts was told of the block before the split.
            record = kNoRecord;
        }
    }
    std::ptrdiff_t grew = 0;
    // A line rewritten as it was is no change.
    if (const std::string_view old = blockLine(*m_blocks[p.block], p.index); old != text) {
        if (!result)
            touched(static_cast<std::size_t>(i));
        keepOld(Changes::Replaced, static_cast<std::size_t>(i), old);
        if (!result)
            forwardText(Forward::Replaced, static_cast<std::size_t>(i), text);
        Block& b = writable(p.block);
        std::size_t begin = p.index == 0 ? 0 : b.ends[p.index - 1];
        std::size_t oldSize = lineEnd(b, p.index) - begin;
        b.text.replace(begin, oldSize, text);
        {
            const std::size_t at =
                record != kNoRecord ? record : facts::recordOffset(b.facts, p.index);
            char made[facts::kMaxRecordBytes];
            const std::size_t size = facts::writeRecord(made, text);
            const std::size_t was = facts::recordSize(static_cast<unsigned char>(b.facts[at]));
            b.facts.replace(at, was, made, size);
            grew = static_cast<std::ptrdiff_t>(size) - static_cast<std::ptrdiff_t>(was);
        }
        if (text.size() != oldSize) {
            std::int64_t delta =
                static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(oldSize);
            b.ends.add(p.index, delta);
        }
    }
    bool wasSelected = m_selected == i;
    if (wasSelected)
        m_selected = -1;
    if (m_observer) {
        m_observer->lineChanged(static_cast<std::size_t>(i));
        if (wasSelected)
            m_observer->selectionChanged(-1);
    }
    return grew;
}

void Tape::remove(long i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_count)
        return;
    touched(static_cast<std::size_t>(i));
    Position p = locate(static_cast<std::size_t>(i));
    keepOld(Changes::Removed, static_cast<std::size_t>(i), blockLine(*m_blocks[p.block], p.index));
    forwardRemoved(static_cast<std::size_t>(i), 1);
    Block& b = writable(p.block);
    std::size_t begin = p.index == 0 ? 0 : b.ends[p.index - 1];
    const std::size_t length = lineEnd(b, p.index) - begin;
    // Below 2^32 wherever lines follow it in the block, which are all that use it.
    const auto size = static_cast<std::uint32_t>(length);
    b.text.erase(begin, length);
    b.ends.erase(p.index);
    {
        const std::size_t at = facts::recordOffset(b.facts, p.index);
        b.facts.erase(at, facts::recordSize(static_cast<unsigned char>(b.facts[at])));
    }
    b.ends.add(p.index, -static_cast<std::int64_t>(size));
    if (b.ends.empty()) {
        m_blocks.erase(m_blocks.begin() + static_cast<long>(p.block));
        m_blockStart.erase(m_blockStart.begin() + static_cast<long>(p.block));
        rebuildStarts(p.block);
    } else {
        rebuildStarts(p.block + 1);
    }
    m_lastBlock = 0;
    --m_count;

    bool selectionChanged = false;
    if (m_selected == i) {
        m_selected = -1;
        selectionChanged = true;
    } else if (m_selected > i) {
        --m_selected;
    }
    long oldTop = m_top;
    limitTop();
    if (m_observer) {
        m_observer->linesRemoved(static_cast<std::size_t>(i), 1);
        if (selectionChanged)
            m_observer->selectionChanged(-1);
        if (m_top != oldTop)
            m_observer->topChanged(m_top);
    }
}

void Tape::removeFrom(long first)
{
    if (first < 0)
        first = 0;
    if (static_cast<std::size_t>(first) >= m_count)
        return;
    std::size_t removed = m_count - static_cast<std::size_t>(first);
    touched(static_cast<std::size_t>(first));
    Position p = locate(static_cast<std::size_t>(first));
    std::size_t keepBlocks = p.block;
    if (m_recording)
        keepRemovedEnd(static_cast<std::size_t>(first), p);
    forwardRemoved(static_cast<std::size_t>(first), removed);
    if (p.index > 0) {
        Block& b = writable(p.block);
        b.text.resize(b.ends[p.index - 1]);
        b.ends.truncate(p.index);
        b.facts.resize(facts::recordOffset(b.facts, p.index));
        ++keepBlocks;
    }
    m_blocks.erase(m_blocks.begin() + static_cast<long>(keepBlocks), m_blocks.end());
    m_blockStart.resize(keepBlocks);
    m_lastBlock = 0;
    m_count = static_cast<std::size_t>(first);

    bool selectionChanged = false;
    if (m_selected >= first) {
        m_selected = -1;
        selectionChanged = true;
    }
    long oldTop = m_top;
    limitTop();
    if (m_observer) {
        m_observer->linesRemoved(static_cast<std::size_t>(first), removed);
        if (selectionChanged)
            m_observer->selectionChanged(-1);
        if (m_top != oldTop)
            m_observer->topChanged(m_top);
    }
}

void Tape::clear()
{
    std::size_t old = m_count;
    touched(0);
    if (m_recording && old > 0)
        keepRemovedEnd(0, {0, 0});
    forwardRemoved(0, old);
    m_blocks.clear();
    m_blockStart.clear();
    m_blocks.shrink_to_fit();
    m_blockStart.shrink_to_fit();
    m_count = 0;
    m_lastBlock = 0;
    bool hadSelection = m_selected != -1;
    m_selected = -1;
    long oldTop = m_top;
    m_top = 0;
    if (m_observer) {
        if (old)
            m_observer->linesRemoved(0, old);
        if (hadSelection)
            m_observer->selectionChanged(-1);
        if (oldTop != 0)
            m_observer->topChanged(0);
    }
}

void Tape::select(long i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= m_count)
        throw ListIndexError();
    m_selected = i;
    if (m_observer)
        m_observer->selectionChanged(i);
    scrollToShow(i);
}

long Tape::maxTop() const
{
    long m = static_cast<long>(m_count) - m_viewRows;
    return m < 0 ? 0 : m;
}

void Tape::limitTop()
{
    m_top = std::clamp(m_top, 0L, maxTop());
}

void Tape::setViewRows(int rows)
{
    m_viewRows = rows < 1 ? 1 : rows;
    long oldTop = m_top;
    limitTop();
    if (m_observer && oldTop != m_top)
        m_observer->topChanged(m_top);
}

void Tape::setTop(long i)
{
    if (i < 0)
        return;
    long newTop = std::min(i, maxTop());
    if (newTop == m_top)
        return;
    m_top = newTop;
    if (m_observer)
        m_observer->topChanged(m_top);
}

void Tape::scrollToShow(long i)
{
    long newTop = m_top;
    if (i < m_top)
        newTop = i;
    else if (i > m_top + m_viewRows - 1)
        newTop = i - (m_viewRows - 1);
    newTop = std::clamp(newTop, 0L, maxTop());
    if (newTop == m_top)
        return;
    m_top = newTop;
    if (m_observer)
        m_observer->topChanged(m_top);
}

std::size_t Tape::memoryUsed() const
{
    std::size_t bytes =
        m_blocks.capacity() * sizeof(BlockRef) + m_blockStart.capacity() * sizeof(std::size_t);
    for (const BlockRef& b : m_blocks)
        bytes += sizeof(Block) + b->text.capacity() + b->ends.bytes() + b->facts.capacity();
    return bytes;
}

} // namespace vornel
