// The journal's records as bytes and back: every kind of record and change, amounts to the bit,
// and a payload cut short or of other bytes refused, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "amount_bits.h"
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
                   someState(-0.0L)},
        StepRecord{{}, someState(std::numeric_limits<Amount>::quiet_NaN())},
        SnapshotRecord{{"a", "", "************************"}, someState(1e4000L)},
        SnapshotRecord{{}, BesideLines{}},
        EndRecord{someState(-123456789.125L)},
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
        const Record read = decode(bytes);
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
        } else if (const auto* snapshot = std::get_if<SnapshotRecord>(&record)) {
            const auto& back = std::get<SnapshotRecord>(read);
            EXPECT_EQ(back.lines, snapshot->lines);
            expectSame(back.beside, snapshot->beside);
        } else {
            expectSame(std::get<EndRecord>(read).beside, std::get<EndRecord>(record).beside);
        }
    }
}

// A record cut at any byte, or with a byte past its end, is refused; none is read past its end
// (the sanitizers' build would see it).
TEST(JournalRecord, a_payload_cut_short_or_too_long_is_refused)
{
    for (const Record& record : someRecords()) {
        const std::string bytes = encode(record);
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::string part = bytes.substr(0, cut);
            EXPECT_THROW(decode(part), std::invalid_argument) << "cut at " << cut;
        }
        EXPECT_THROW(decode(bytes + "x"), std::invalid_argument);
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
            EXPECT_EQ(encode(decode(bytes)), bytes) << "round " << round;
        } catch (const std::invalid_argument&) {
        }
    }
}
