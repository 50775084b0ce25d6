// The facts a tape line keeps beside its text: its kind, the operator it puts in effect, and its
// amount, which must be the amount the recalculation would parse from the text, bit for bit.
#include <gtest/gtest.h>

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

struct FactsCase {
    const char* what;
    std::string line; // written short, as tapeLine reads it
    Kind kind;
    Operator next;
};

class LineFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(LineFacts, kind_operator_and_amount_follow_the_text)
{
    const FactsCase& c = GetParam();
    const std::string line = tapeLine(c.line);
    std::string record;
    appendRecord(record, line);
    ASSERT_FALSE(record.empty());
    const auto head = static_cast<unsigned char>(record[0]);
    EXPECT_EQ(kindOf(head), c.kind);
    EXPECT_EQ(record.size(), recordSize(head));
    if (c.kind >= Cents32 && c.kind <= Value) {
        EXPECT_EQ(nextOpOf(head), c.next);
        const Amount parsed = ParseAmount(PlainAmountText(amountText(line)));
        EXPECT_TRUE(sameBits(recordValue(record.data()), parsed))
            << recordValue(record.data()) << " against " << parsed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineFacts,
    ::testing::Values(
        FactsCase{"empty line", "|", Empty, Plus},
        FactsCase{"total rule", "STARS", TotalRule, Plus},
        FactsCase{"subtotal rule", "RULE", SubtotalRule, Plus},
        FactsCase{"24 stars and a blank read as 0 with no operator", "|************************ ",
                  Cents32, None},
        FactsCase{"25 dashes are an amount under minus", "|-------------------------", Cents32,
                  Minus},
        FactsCase{"cents under plus", "1,234.50 +", Cents32, Plus},
        FactsCase{"whole amount under divide", "7 /", Cents32, Divide},
        FactsCase{"negative cents under times", "-0.05 *", Cents32, Times},
        FactsCase{"cents past 32 bits", "99,999,999.99 -", Cents64, Minus},
        FactsCase{"the largest whole cents", "999,999,999,999,999.99 +", Cents64, Plus},
        FactsCase{"10^15 is past whole cents", "1,000,000,000,000,000.00 +", Value, Plus},
        FactsCase{"a negative zero keeps its sign", "-0.00 +", Value, Plus},
        FactsCase{"a third in mode F", "0.333333333333333 +", Value, Plus},
        FactsCase{"an exponent", "1.5E20 *", Value, Times},
        FactsCase{"a bare zero resets to plus", "|0*", Cents32, Plus},
        FactsCase{"a zero with separators resets to plus", "|0,-", Cents32, Plus},
        FactsCase{"two zeros do not", "|00*", Cents32, Times},
        FactsCase{"a subtotal line's mark is no operator", "30.00 =", Cents32, None},
        FactsCase{"a line of no amount reads as its digits", "|x = 5", Cents32, None},
        FactsCase{"a mark alone", "|+", Cents32, Plus},
        FactsCase{"three decimals", "0.001 +", Value, Plus},
        FactsCase{"a blank inside", "|- 5 +", Cents32, Plus},
        FactsCase{"a tab around", "|\t12.5\t+", Cents32, Plus},
        FactsCase{"a long line is read by the walk", "|" + std::string(65, '1') + " +", Text,
                  Plus}),
    RowName());

// A line's record is found by walking the records before it, whatever their sizes.
TEST(LineFactsRecords, offsets_follow_the_sizes_of_the_records_before)
{
    std::string records;
    const std::string lines[] = {"", std::string(kTotalRule), "12.50 +", "99,999,999.99 -",
                                 "1.5E20 *"};
    std::size_t expected = 0;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(recordOffset(records, i), expected) << i;
        appendRecord(records, lines[i]);
        expected = records.size();
    }
    EXPECT_EQ(records.size(), 1 + 1 + 5 + 9 + 11u);
}

} // namespace
