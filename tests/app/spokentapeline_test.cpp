// What a screen reader reads for each kind of tape line, and for the odd lines a loaded file
// may bring.
#include <gtest/gtest.h>

#include <string>

#include "app/spokentapeline.h"
#include "tape_lines.h"

using vornel::testing::amountLine;

namespace {

struct SpokenCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string line;
    std::string spoken;
};

// The near misses fix the limits: a rule is exactly 24 marks, so 25 dashes, or 24 stars and a
// blank, are read as plain text with the outer blanks cut. A mark is spoken as a word only when it
// ends the line, with a blank before it and an amount before that: "12.00+" and " <" keep their
// signs.
const SpokenCase kCases[] = {
    {"plus", amountLine("1,234.50", '+'), "1,234.50 plus"},
    {"minus", amountLine("12.00", '-'), "12.00 minus"},
    {"times", amountLine("3", '*'), "3 times"},
    {"divided_by", amountLine("0.5", '/'), "0.5 divided by"},
    {"a_negative_amount", amountLine("-7.25", '+'), "-7.25 plus"},
    {"no_operator", amountLine("12.00", ' '), "12.00"},
    {"subtotal_rule", std::string(24, '-'), "subtotal rule"},
    {"subtotal_line", amountLine("4,258.72", '='), "subtotal 4,258.72"},
    {"total_rule", std::string(24, '*'), "total rule"},
    {"total_line", amountLine("4,258.72", '<'), "total 4,258.72"},
    {"a_wide_amount", "1,000,000,000,000,000,000,000.00 +",
     "1,000,000,000,000,000,000,000.00 plus"},
    {"empty", "", "empty line"},
    {"blanks_only", "    ", "empty line"},
    {"twenty_five_dashes", std::string(25, '-'), std::string(25, '-')},
    {"stars_and_a_blank", std::string(24, '*') + ' ', std::string(24, '*')},
    {"loaded_text_with_an_equals_sign", "  x = 5", "x = 5"},
    {"mark_without_a_blank_before_it", "12.00+", "12.00+"},
    {"a_lone_mark", "+", "+"},
    {"a_blank_and_a_mark", " <", "<"},
};

class SpokenTapeLine : public ::testing::TestWithParam<SpokenCase> {};

} // namespace

TEST_P(SpokenTapeLine, reads)
{
    EXPECT_EQ(vornel::app::spokenTapeLine(GetParam().line), GetParam().spoken);
}

// Names each test after its row, so a failure shows as Lines/SpokenTapeLine.reads/plus, not as a
// bare index.
INSTANTIATE_TEST_SUITE_P(Lines, SpokenTapeLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
