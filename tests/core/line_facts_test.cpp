// The facts a tape line keeps beside its text: its kind, the operator it puts in effect, and its
// amount, which must be the amount the recalculation would parse from the text, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "amount_bits.h"
#include "core/line_facts.h"
#include "row_name.h"
#include "tape_lines.h"

using namespace vornel;
using namespace vornel::facts;
using vornel::testing::RowName;
using vornel::testing::sameBits;
using vornel::testing::tapeLine;

namespace {

using enum Operator;

// One row of the table below. The line is expanded by tapeLine, turned into a record, and the
// record's first byte is read back for the kind and the operator. The test reads `next` just for
// kinds from Cents24 to Value, so the Plus in the rows for empty lines, rules and Text is a filler
// that nothing checks.
struct FactsCase {
    const char* what;
    std::string line; // written short, as tapeLine reads it
    Kind kind;
    Operator next;
};

class LineFacts : public ::testing::TestWithParam<FactsCase> {};

// The amount is checked against the text route, ParseAmount over PlainAmountText over amountText,
// so the table needs no expected number: a row states the kind, and the parser supplies the value.
TEST_P(LineFacts, kind_operator_and_amount_follow_the_text)
{
    const FactsCase& c = GetParam();
    const std::string line = tapeLine(c.line);
    std::string record;
    appendRecord(record, line);
    ASSERT_FALSE(record.empty());
    // A plain char may be signed, and a first byte of 0x80 or more would then turn negative; the
    // cast keeps it in 0 to 255.
    const auto head = static_cast<unsigned char>(record[0]);
    EXPECT_EQ(kindOf(head), c.kind);
    // The size must follow from the first byte alone, since a walk over joined records has nothing
    // else to tell it where the next one starts.
    EXPECT_EQ(record.size(), recordSize(head));
    // This range test relies on the order of the Kind enumerators: the amount kinds must stay
    // together, with Cents24 first and Value last.
    if (c.kind >= Cents24 && c.kind <= Value) {
        EXPECT_EQ(nextOpOf(head), c.next);
        const Amount parsed = ParseAmount(PlainAmountText(amountText(line)));
        // Bits are compared because == takes 0.0 and -0.0 as equal, and the "-0.00 +" row has to
        // keep its sign.
        EXPECT_TRUE(sameBits(recordValue(record.data()), parsed))
            << recordValue(record.data()) << " against " << parsed;
    }
}

// The limits are those of signed cents. 24 bits hold -8,388,608 to 8,388,607, so 83,886.07 is the
// last Cents24 and 83,886.08 the first Cents32. 99,999,999.99 is 9,999,999,999 cents, past the
// 2,147,483,647 of 32 bits, so it takes Cents64. Amounts that are no whole number of cents, such
// as 0.001, are kept as Value, and so are a negative zero and 10^15.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineFacts,
    ::testing::Values(
        FactsCase{"empty line", "|", Empty, Plus},
        FactsCase{"total rule", "STARS", TotalRule, Plus},
        FactsCase{"subtotal rule", "RULE", SubtotalRule, Plus},
        FactsCase{"24 stars and a blank read as 0 with no operator", "|************************ ",
                  Cents24, None},
        FactsCase{"25 dashes are an amount under minus", "|-------------------------", Cents24,
                  Minus},
        FactsCase{"cents under plus", "1,234.50 +", Cents24, Plus},
        FactsCase{"whole amount under divide", "7 /", Cents24, Divide},
        FactsCase{"negative cents under times", "-0.05 *", Cents24, Times},
        FactsCase{"the largest cents of 24 bits", "83,886.07 +", Cents24, Plus},
        FactsCase{"one cent past 24 bits", "83,886.08 +", Cents32, Plus},
        FactsCase{"the lowest cents of 24 bits", "-83,886.08 +", Cents24, Plus},
        FactsCase{"one cent below 24 bits", "-83,886.09 +", Cents32, Plus},
        FactsCase{"cents past 32 bits", "99,999,999.99 -", Cents64, Minus},
        FactsCase{"the largest whole cents", "999,999,999,999,999.99 +", Cents64, Plus},
        FactsCase{"10^15 is past whole cents", "1,000,000,000,000,000.00 +", Value, Plus},
        FactsCase{"a negative zero keeps its sign", "-0.00 +", Value, Plus},
        FactsCase{"a third in mode F", "0.333333333333333 +", Value, Plus},
        FactsCase{"an exponent", "1.5E20 *", Value, Times},
        FactsCase{"a bare zero resets to plus", "|0*", Cents24, Plus},
        FactsCase{"a zero with separators resets to plus", "|0,-", Cents24, Plus},
        FactsCase{"two zeros do not", "|00*", Cents24, Times},
        FactsCase{"a subtotal line's mark is no operator", "30.00 =", Cents24, None},
        FactsCase{"a line of no amount reads as its digits", "|x = 5", Cents24, None},
        FactsCase{"a mark alone", "|+", Cents24, Plus},
        FactsCase{"three decimals", "0.001 +", Value, Plus},
        FactsCase{"a blank inside", "|- 5 +", Cents24, Plus},
        FactsCase{"a tab around", "|\t12.5\t+", Cents24, Plus},
        // The calculator's own form, read eight digits at a time, and its near misses.
        FactsCase{"seven digits without separators", "1234567.89 -", Cents32, Minus},
        FactsCase{"eight digits without separators", "12345678.90 -", Cents32, Minus},
        FactsCase{"the largest cents of 24 bits in the own form", "83886.07 +", Cents24, Plus},
        FactsCase{"one cent past 24 bits in the own form", "83886.08 /", Cents32, Divide},
        FactsCase{"the lowest cents of 24 bits in the own form", "-83886.08 -", Cents24, Minus},
        FactsCase{"one cent below 24 bits in the own form", "-83886.09 *", Cents32, Times},
        FactsCase{"a letter among the blanks", "|x                 12.50 +", Cents24, Plus},
        FactsCase{"two signs", "--12.50 +", Cents24, Plus},
        FactsCase{"a sign after the digits", "12-12.50 +", Cents24, Plus},
        FactsCase{"two blanks before the mark", "12.50  +", Cents24, Plus},
        FactsCase{"no blank before the mark", "12.50+", Cents24, Plus},
        FactsCase{"a point and one decimal", "12.5 +", Cents24, Plus},
        FactsCase{"a long line is read by the walk", "|" + std::string(65, '1') + " +", Text,
                  Plus}),
    RowName());

// Lines made of the pieces of amount texts, in every order: the record's kind, operator and
// amount agree with the text as the recalculation parses it.
TEST(LineFactsRecords, random_amount_texts_read_as_the_recalculation_parses_them)
{
    // With a fixed seed the engine gives the same numbers in every run, so a failing line comes up
    // again in the same round.
    std::mt19937 rng(20261221);
    // The point stands twice in the list, so it is drawn 2 times in 17 and more lines get a
    // decimal part.
    const std::string pieces[] = {" ",   "        ", "-",       "+", ",",  ".",  "0",  "7", "12",
                                  "345", "99999",    "1234567", "x", "\t", "e5", "00", "."};
    // Some of these are no operator, so the last byte of a line may also be a digit, a letter or a
    // blank.
    const char marks[] = {'+', '-', '*', '/', '=', '<', ' ', '5', 'x'};
    const std::string odd = " -+,.0x\t";
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        // Odd rounds build a near-regular amount, even rounds a free mix of pieces.
        if (round % 2) {
            // An amount in the calculator's own form, sometimes with one byte changed.
            if (rng() % 3 == 0)
                line += '-';
            const int digits = 1 + static_cast<int>(rng() % 9);
            for (int k = 0; k < digits; ++k)
                line += static_cast<char>('0' + rng() % 10);
            line += '.';
            // One to three decimals, so that amounts with one too few or one too many come up
            // beside those with two.
            const int decimals = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < decimals; ++k)
                line += static_cast<char>('0' + rng() % 10);
            // Padding to 22 leaves room for a blank and a mark, which makes 24. The min keeps the
            // unsigned subtraction from wrapping should the text ever be longer.
            line.insert(0, 22 - std::min<std::size_t>(22, line.size()), ' ');
            if (rng() % 4 == 0)
                line[rng() % line.size()] = odd[rng() % odd.size()];
        } else {
            const int count = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < count; ++k)
                line += pieces[rng() % std::size(pieces)];
        }
        if (rng() % 2)
            line += ' ';
        line += marks[rng() % std::size(marks)];
        // The size is tested first because 24 - line.size() would wrap for a longer line.
        if (rng() % 2 && line.size() < 24)
            line.insert(0, 24 - line.size(), ' ');
        SCOPED_TRACE("line '" + line + "'");
        std::string record;
        appendRecord(record, line);
        const auto head = static_cast<unsigned char>(record[0]);
        ASSERT_EQ(record.size(), recordSize(head));
        // The quick way for the calculator's own lines gives the record the general way does.
        char general[kMaxRecordBytes];
        // The string is built from the returned byte count, so a difference in length fails as
        // well as a difference in content.
        ASSERT_EQ(std::string(general, writeAnyRecord(general, line)), record);
        // Rules and lines longer than kLongLine carry no amount to compare; their records have
        // already been checked above. An empty line can't occur, as a mark is always added.
        if (isTotalRule(line) || isSubtotalRule(line) || line.size() > kLongLine)
            continue;
        ASSERT_GE(kindOf(head), Cents24);
        ASSERT_LE(kindOf(head), Value);
        EXPECT_EQ(nextOpOf(head), nextOpOfLine(line));
        const Amount parsed = ParseAmount(PlainAmountText(amountText(line)));
        ASSERT_TRUE(sameBits(recordValue(record.data()), parsed))
            << recordValue(record.data()) << " against " << parsed;
    }
}

// A line's record is found by walking the records before it, whatever their sizes.
TEST(LineFactsRecords, offsets_follow_the_sizes_of_the_records_before)
{
    std::string records;
    const std::string lines[] = {"", std::string(kTotalRule), "12.50 +", "99,999,999.99 -",
                                 "1.5E20 *"};
    // Where the next record will start. The sizes 1, 1, 4, 9 and 11 give the offsets 0, 1, 2, 6
    // and 15, and 26 bytes in the end.
    std::size_t expected = 0;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // Asked before line i is appended, so the index is one past the last record and the walk
        // must stop exactly at the end of the string, at 0 when there are no records yet.
        EXPECT_EQ(recordOffset(records, i), expected) << i;
        appendRecord(records, lines[i]);
        expected = records.size();
    }
    EXPECT_EQ(records.size(), 1 + 1 + 4 + 9 + 11u);
}

} // namespace
