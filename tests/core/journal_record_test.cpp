// The journal's records as bytes and back: every kind of record and change, amounts to the bit,
// and a payload cut short or of other bytes refused, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "amount_bits.h"
#include "core/journal/record_format.h"
#include "core/journal/session_record.h"

using namespace vornel;
using namespace vornel::journal;

namespace {

BesideLines someState(Amount accumulator)
{
    BesideLines s;
    s.selected = 41;
    s.top = 30;
    s.entryText = "12.5";
    s.caret = 2;
    s.selectionLength = 1;
    s.calculator = {accumulator, Operator::Divide, true, false};
    s.keypadEnabled = false;
    s.precision = PrecisionMode::Floating;
    return s;
}

std::vector<Record> someRecords()
{
    return {
        StepRecord{{LinesInserted{7, {"                 12.50 +", ""}},
                    LineReplaced{3, "                  1.00 -"}, LinesRemoved{2, 5},
                    Recalculated{PrecisionMode::Whole}},
                   someState(-0.0L),
                   1'766'300'000'123'456'789},
        StepRecord{
            {LineReplaced{0, "   "}}, someState(std::numeric_limits<Amount>::quiet_NaN()), -5},
        SnapshotRecord{{"a", "", "************************"}, someState(1e4000L), 0},
        SnapshotRecord{{}, BesideLines{}, std::numeric_limits<std::int64_t>::min()},
        EndRecord{someState(-123456789.125L), std::numeric_limits<std::int64_t>::max(), 1'000'000,
                  "           1,234.50 ="},
    };
}

void expectSame(const BesideLines& a, const BesideLines& b)
{
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_TRUE(vornel::testing::sameBits(a.calculator.Accumulator, b.calculator.Accumulator));
}

} // namespace

TEST(JournalRecord, every_kind_reads_back_as_it_was_written)
{
    for (const Record& record : someRecords()) {
        const std::string bytes = encode(record);
        std::deque<std::string> store;
        const Record read = decode(bytes, store);
        ASSERT_EQ(read.index(), record.index());
        if (const auto* step = std::get_if<StepRecord>(&record)) {
            const auto& back = std::get<StepRecord>(read);
            ASSERT_EQ(back.changes.size(), step->changes.size());
            for (std::size_t i = 0; i < step->changes.size(); ++i) {
                ASSERT_EQ(back.changes[i].index(), step->changes[i].index());
                std::visit(
                    [&](const auto& c) {
                        using C = std::decay_t<decltype(c)>;
                        const C& b = std::get<C>(back.changes[i]);
                        if constexpr (std::is_same_v<C, LinesInserted>) {
                            EXPECT_EQ(b.first, c.first);
                            EXPECT_EQ(b.lines, c.lines);
                        } else if constexpr (std::is_same_v<C, LineReplaced>) {
                            EXPECT_EQ(b.index, c.index);
                            EXPECT_EQ(b.text, c.text);
                        } else if constexpr (std::is_same_v<C, LinesRemoved>) {
                            EXPECT_EQ(b.first, c.first);
                            EXPECT_EQ(b.count, c.count);
                        } else {
                            EXPECT_EQ(b.precision, c.precision);
                        }
                    },
                    step->changes[i]);
            }
            expectSame(back.after, step->after);
            EXPECT_EQ(back.time, step->time);
        } else if (const auto* snapshot = std::get_if<SnapshotRecord>(&record)) {
            const auto& back = std::get<SnapshotRecord>(read);
            EXPECT_EQ(back.lines, snapshot->lines);
            expectSame(back.beside, snapshot->beside);
            EXPECT_EQ(back.time, snapshot->time);
        } else {
            const auto& back = std::get<EndRecord>(read);
            const auto& end = std::get<EndRecord>(record);
            expectSame(back.beside, end.beside);
            EXPECT_EQ(back.time, end.time);
            EXPECT_EQ(back.lineCount, end.lineCount);
            EXPECT_EQ(back.lastResult, end.lastResult);
        }
    }
}

// A record cut at any byte, or with a byte past its end, is refused; none is read past its end
// (the sanitizers' build would see it).
TEST(JournalRecord, a_payload_cut_short_or_too_long_is_refused)
{
    for (const Record& record : someRecords()) {
        const std::string bytes = encode(record);
        std::deque<std::string> store;
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::string part = bytes.substr(0, cut);
            EXPECT_THROW(decode(part, store), std::invalid_argument) << "cut at " << cut;
        }
        EXPECT_THROW(decode(bytes + "x", store), std::invalid_argument);
    }
}

// Changed bytes: a payload is refused, or it is read as a record that is written back as the very
// same bytes, so that nothing in it was passed over or guessed.
TEST(JournalRecord, changed_bytes_are_refused_or_read_exactly)
{
    std::mt19937 random(20);
    const std::string valid = encode(someRecords()[0]);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = valid;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        try {
            std::deque<std::string> store;
            EXPECT_EQ(encode(decode(bytes, store)), bytes) << "round " << round;
        } catch (const std::invalid_argument&) {
        }
    }
}

// A committed amount: its line appended at the end of a long tape, the recalculation's mark and
// the state beside the lines, with the time of day.
TEST(JournalRecord, a_committed_amount_takes_at_most_64_bytes)
{
    BesideLines after;
    after.selected = -1;
    after.top = 999'990;
    after.calculator = {-1234567.89L, Operator::Minus, false, false};
    after.precision = PrecisionMode::TwoDecimals;
    const std::string line = "             -1,234,567.89 -";
    const Record record =
        StepRecord{{LinesInserted{999'999, {line}}}, after, 1'766'300'000'123'456'789};
    EXPECT_LE(recordSize(encode(record).size()), 64U);
}

// A damaged count of blanks asks for no line longer than any the window writes.
TEST(JournalRecord, a_count_of_blanks_past_the_longest_line_is_refused)
{
    std::string bytes = encode(StepRecord{{LineReplaced{0, "   x"}}, BesideLines{}, 0});
    // The kind, the time 0, the change's kind and index: then the count of blanks, 3.
    ASSERT_EQ(bytes[4], 3);
    std::string longer = bytes.substr(0, 4);
    for (std::uint64_t n = kLongestLine + 1; n >= 0x80; n >>= 7)
        longer.push_back(static_cast<char>((n & 0x7F) | 0x80));
    longer.push_back(static_cast<char>((kLongestLine + 1) >> 28));
    longer += bytes.substr(5);
    std::deque<std::string> store;
    EXPECT_THROW(decode(longer, store), std::invalid_argument);
}

// One record read into again and again, as the rebuild reads a journal: each payload reads as it
// does into a fresh record, whatever the record held before (more changes, fewer, others in
// their places, another kind of record, a payload refused half read).
TEST(JournalRecord, a_record_read_into_again_holds_only_the_last_payload)
{
    std::vector<Record> records = someRecords();
    records.push_back(StepRecord{{LinesInserted{0, {"one"}}}, BesideLines{}, 1});
    records.push_back(
        StepRecord{{LinesRemoved{0, 1}, LinesInserted{1, {"x", "y"}}}, someState(2), 2});
    std::vector<std::string> payloads;
    for (const Record& r : records)
        payloads.push_back(encode(r));
    payloads.push_back(payloads[0].substr(0, payloads[0].size() / 2));
    std::mt19937 random(7);
    Record reused;
    for (int round = 0; round < 500; ++round) {
        const std::string& bytes = payloads[random() % payloads.size()];
        std::deque<std::string> store;
        try {
            decode(bytes, store, reused);
        } catch (const std::invalid_argument&) {
            EXPECT_THROW(decode(bytes, store), std::invalid_argument);
            continue;
        }
        EXPECT_EQ(encode(reused), bytes) << "round " << round;
    }
}

// A snapshot's lines read as a tape takes them, batch by batch, with their blanks put back: the
// same lines as decode() gives, whatever the batch's size, for lines with blanks and without,
// empty ones, and ones longer than the buffer the blanks are put back in.
TEST(JournalRecord, a_snapshots_lines_read_in_batches_are_the_lines_it_holds)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i)
        texts.push_back(std::string(static_cast<std::size_t>(i % 30), ' ') + std::to_string(i) +
                        ".25 +");
    texts.insert(texts.begin() + 100, "");
    texts.insert(texts.begin() + 200, std::string(70000, ' ') + "far");
    texts.insert(texts.begin() + 201, std::string(100, ' '));
    texts.insert(texts.begin() + 300, std::string(90000, 'x'));
    const std::string bytes = encode(SnapshotRecord{{texts.begin(), texts.end()}, someState(1), 5});
    std::deque<std::string> store;
    Record checked;
    decode(bytes, store, checked, false);
    EXPECT_TRUE(std::get<SnapshotRecord>(checked).lines.empty());
    for (const std::size_t max : {std::size_t{1}, std::size_t{7}, std::size_t{512}}) {
        SnapshotLines source(bytes);
        std::vector<std::string> read;
        std::vector<std::string_view> batch(max);
        while (const std::size_t n = source.nextLines(batch.data(), max)) {
            ASSERT_LE(n, max);
            read.insert(read.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(n));
        }
        EXPECT_EQ(read, texts) << "batches of " << max;
    }
}
