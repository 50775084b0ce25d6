// Tests of the amount's tape text: the field in the three precision modes and the amount line.
// Known cases come in tables; random amounts are checked against glibc's exact conversions.
#include "core/number/amount.h"

#include <clocale>
#include <cstring>

#include <gtest/gtest.h>

#include "amount_reference.h"

#include <limits>
#include <string>
#include <vector>

namespace vornel {
namespace {

using namespace std::string_literals;
using namespace vornel::testing;

// One amount with the text expected in each precision mode. The texts carry no padding; the test
// adds it, so a row shows just the digits, sign and commas.
struct FieldCase {
    Amount value;
    const char* whole;
    const char* twoDecimals;
    const char* floating;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FieldCase. A failed row then names its amount instead of dumping raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << valueText(c.value);
}

class AmountFieldTable : public ::testing::TestWithParam<FieldCase> {};

// The width of 22 is a minimum, not a limit: 999,999,999,999,999,999 takes 23 characters and is
// expected uncut.
TEST_P(AmountFieldTable, shows_the_value_right_aligned_in_each_mode)
{
    const FieldCase& c = GetParam();
    EXPECT_EQ(AmountField(c.value, PrecisionMode::Whole), padded(c.whole, 22));
    EXPECT_EQ(AmountField(c.value, PrecisionMode::TwoDecimals), padded(c.twoDecimals, 22));
    EXPECT_EQ(AmountField(c.value, PrecisionMode::Floating), padded(c.floating, 22));
}

INSTANTIATE_TEST_SUITE_P(
    FieldTexts, AmountFieldTable,
    ::testing::Values(
        FieldCase{0.0L, "0", "0.00", "0"}, FieldCase{-0.0L, "0", "0.00", "0"},
        FieldCase{1234.5L, "1,235", "1,234.50", "1234.5"},
        FieldCase{-1234.5L, "-1,235", "-1,234.50", "-1234.5"}, FieldCase{2.5L, "3", "2.50", "2.5"},
        FieldCase{-2.5L, "-3", "-2.50", "-2.5"}, FieldCase{0.125L, "0", "0.13", "0.125"},
        FieldCase{1.005L, "1", "1.01", "1.005"}, FieldCase{2.675L, "3", "2.68", "2.675"},
        FieldCase{-0.005L, "0", "-0.01", "-0.005"}, FieldCase{-0.004L, "0", "-0.00", "-0.004"},
        FieldCase{-0.0004L, "0", "0.00", "-0.0004"}, FieldCase{-0.4L, "-0", "-0.40", "-0.4"},
        FieldCase{0.0001234L, "0", "0.00", "0.0001234"},
        FieldCase{0.00001234L, "0", "0.00", "1.234E-5"},
        FieldCase{999999999999999.0L, "999,999,999,999,999", "999,999,999,999,999.00",
                  "999999999999999"},
        FieldCase{1e15L, "1,000,000,000,000,000", "1,000,000,000,000,000.00", "1E15"},
        FieldCase{999999999999999999.0L, "999,999,999,999,999,999", "999,999,999,999,999,999.00",
                  "1E18"},
        FieldCase{1e18L, "1E18", "1E18", "1E18"}, FieldCase{1.5e20L, "1.5E20", "1.5E20", "1.5E20"},
        // More: the general form's other branches and the 18-digit cut.
        FieldCase{1234567.891L, "1,234,568", "1,234,567.89", "1234567.891"},
        FieldCase{0.0999L, "0", "0.10", "0.0999"}, FieldCase{0.5L, "1", "0.50", "0.5"},
        FieldCase{-0.05L, "0", "-0.05", "-0.05"},
        FieldCase{123456789012345678.0L, "123,456,789,012,345,678", "123,456,789,012,345,678.00",
                  "1.23456789012346E17"},
        FieldCase{1e-20L, "0", "0.00", "1E-20"}, FieldCase{-1.5e-300L, "0", "0.00", "-1.5E-300"},
        FieldCase{std::numeric_limits<Amount>::max(), "1.18973149535723177E4932",
                  "1.18973149535723177E4932", "1.18973149535723E4932"},
        FieldCase{std::numeric_limits<Amount>::infinity(), "INF", "INF", "INF"},
        FieldCase{-std::numeric_limits<Amount>::infinity(), "INF", "INF", "INF"},
        FieldCase{std::numeric_limits<Amount>::quiet_NaN(), "NAN", "NAN", "NAN"}));

// The line is spelled out with its blanks rather than built with padded(), so a wrong column shows
// up here: 22 for the field, a blank and the mark make 24.
struct TapeLineCase {
    char mark;
    Amount value;
    PrecisionMode mode;
    const char* line;
};
void PrintTo(const TapeLineCase& c, std::ostream* os)
{
    *os << valueText(c.value) << " mode " << static_cast<int>(c.mode) << " mark " << c.mark;
}

class FormatTapeLineTable : public ::testing::TestWithParam<TapeLineCase> {};

TEST_P(FormatTapeLineTable, writes_the_field_a_blank_and_the_mark)
{
    const TapeLineCase& c = GetParam();
    EXPECT_EQ(FormatTapeLine(c.mark, c.value, c.mode), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    AmountLines, FormatTapeLineTable,
    ::testing::Values(
        TapeLineCase{'+', 1234.5L, PrecisionMode::TwoDecimals, "              1,234.50 +"},
        TapeLineCase{'+', 1234.5L, PrecisionMode::Whole, "                 1,235 +"},
        TapeLineCase{'+', 1234.5L, PrecisionMode::Floating, "                1234.5 +"},
        TapeLineCase{'*', 1e20L, PrecisionMode::Whole, "                  1E20 *"},
        TapeLineCase{'*', 1e20L, PrecisionMode::TwoDecimals, "                  1E20 *"},
        TapeLineCase{'*', 1e20L, PrecisionMode::Floating, "                  1E20 *"},
        // 23 characters of field: a line of 25 with no leading blank.
        TapeLineCase{'-', 999999999999999999.0L, PrecisionMode::Whole, "999,999,999,999,999,999 -"},
        TapeLineCase{'=', -0.004L, PrecisionMode::TwoDecimals, "                 -0.00 ="}));

// The expected number comes from the shown text, not from the value, since showing rounds:
// 1234.567 appears as 1,234.57 and must read back as 1234.57.
TEST(AmountText, reads_back_exactly_the_value_it_shows)
{
    AmountSource source(99);
    for (int i = 0; i < 20000; ++i) {
        // One value in 20, so 1000 in all, comes from anyFinite(). The fixed seed makes a failure
        // repeatable.
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        for (PrecisionMode mode : {PrecisionMode::TwoDecimals, PrecisionMode::Floating}) {
            const std::string field = AmountField(value, mode);
            const std::string shown = withoutSeparators(field);
            // The second arm lets two zeros pass whatever their signs, because -0.0 == 0 holds.
            ASSERT_TRUE(sameAmount(ParseAmount(PlainAmountText(field)), referenceValue(shown)) ||
                        (ParseAmount(PlainAmountText(field)) == 0 && referenceValue(shown) == 0))
                << field;
        }
        // This text goes to ParseAmount without PlainAmountText, so the parser has to accept the
        // leading blanks of the padding itself.
        const std::string fixed = FixedText(value, 22, 2);
        ASSERT_TRUE(sameAmount(ParseAmount(fixed), referenceValue(withoutSeparators(fixed))))
            << fixed;
    }
}

TEST(AmountText, halves_round_away_from_zero)
{
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        // Below 10^14, so a half has at most 15 significant digits and the results stay far under
        // 1E18, where the field would change to an exponent.
        const std::uint64_t units = random() % 100000000000000ULL;
        // units + 0.5 whole units, and units + 0.5 cents: 12345.5 and 123.455.
        const std::string half = std::to_string(units) + ".5";
        // Adding 100 and dropping the first digit keeps the leading zero of the cents: 1205 units
        // give 105, then "05", and the text "12.055".
        const std::string halfCent =
            std::to_string(units / 100) + "." + std::to_string(100 + units % 100).substr(1) + "5";
        // Adding in integers gets the carry right without any floating point: 12399 units are
        // "123.995" and must become "124.00". As up is at least 1, no result is zero and the minus
        // is expected every time.
        const std::uint64_t up = units + 1;
        const std::string upCents =
            std::to_string(up / 100) + "." + std::to_string(100 + up % 100).substr(1);
        for (const char* sign : {"", "-"}) {
            const Amount wholeHalf = ParseAmount(sign + half);
            // Most such halves, 123.455 for one, have no exact binary form. The value under test
            // is the nearest Amount, which may lie just below the half and must still round away
            // from zero.
            const Amount centHalf = ParseAmount(sign + halfCent);
            ASSERT_EQ(withoutSeparators(AmountField(wholeHalf, PrecisionMode::Whole)),
                      sign + std::to_string(up));
            ASSERT_EQ(withoutSeparators(AmountField(centHalf, PrecisionMode::TwoDecimals)),
                      sign + upCents);
            // Width 0 asks for no padding, so the text can be compared as it is.
            ASSERT_EQ(FixedText(centHalf, 0, 2), sign + upCents);
            ASSERT_TRUE(
                sameAmount(RoundToPrecision(wholeHalf, 0), ParseAmount(sign + std::to_string(up))));
            ASSERT_TRUE(sameAmount(RoundToPrecision(centHalf, 2), ParseAmount(sign + upCents)));
        }
    }
}

TEST(AmountText, no_output_is_shorter_than_its_field)
{
    AmountSource source(31337);
    for (int i = 0; i < 20000; ++i) {
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        // 3 and 20 share no factor, so the anyFinite() values meet each of the three modes in
        // turn.
        const PrecisionMode mode = kPrecisionModes[i % 3];
        ASSERT_GE(AmountField(value, mode).size(), 22u);
        ASSERT_GE(FormatTapeLine('+', value, mode).size(), 24u);
        // Widths run from 0 to 299 on purpose: above 255 the text only has to reach 255
        // characters.
        const int width = static_cast<int>(source.random()() % 300);
        const int decimals = static_cast<int>(source.random()() % 4);
        ASSERT_GE(FixedText(value, width, decimals).size(),
                  static_cast<std::size_t>(std::min(width, 255)));
    }
}

TEST(AmountText, tape_lines_read_back_through_plain_amount_text)
{
    const Amount values[] = {1234.5L, -1234567.25L, 0.01L, 999999999999999999.0L, 1.5e20L};
    for (Amount value : values) {
        for (PrecisionMode mode : kPrecisionModes) {
            const std::string line = FormatTapeLine('+', value, mode);
            // Cuts off the mark but leaves the blank before it, so PlainAmountText has to cope
            // with blanks at both ends as well as with commas.
            const std::string amountPart = line.substr(0, line.size() - 1);
            EXPECT_TRUE(sameAmount(ParseAmount(PlainAmountText(amountPart)),
                                   referenceValue(withoutSeparators(amountPart))))
                << line;
        }
    }
    // Without PlainAmountText only the digits before the first "," count.
    EXPECT_TRUE(sameAmount(ParseAmount("1,234.50"), 1.0L));
}

// Switches to a locale whose decimal point is "," for the life of the object.
class CommaLocale {
public:
    // setlocale returns null and changes nothing when a name is not installed. The decimal point
    // is checked too, as a name alone proves nothing. If no candidate fits, "C" is set again,
    // because a locale without the comma may have been switched on along the way.
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "nl_NL.UTF-8", "de_AT.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                m_active = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    // The locale is process-wide, so it must be reset even when a test leaves early. It goes back
    // to "C", the locale a program starts in, not to whichever was set before.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

TEST(AmountText, ignores_a_locale_with_a_decimal_comma)
{
    const CommaLocale locale;
    // GTEST_SKIP returns from the test; without a comma locale the checks below would pass and
    // prove nothing.
    if (!locale.active())
        GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE.UTF-8 is wanted)";
    EXPECT_EQ(AmountField(1234.5L, PrecisionMode::TwoDecimals), padded("1,234.50", 22));
    EXPECT_EQ(AmountField(-0.00001234L, PrecisionMode::Floating), padded("-1.234E-5", 22));
    EXPECT_EQ(FormatTapeLine('+', 1234.5L, PrecisionMode::Floating), "                1234.5 +");
    EXPECT_EQ(FixedText(1234.5L, 22, 2), "               1234.50");
    // Here the two decimals asked for no longer apply: the exponent form fills the 20 columns with
    // a blank, 11 decimals and a four-digit exponent.
    EXPECT_EQ(FixedText(2e36L, 20, 2), " 2.00000000000E+0036");
    EXPECT_TRUE(sameAmount(ParseAmount("1234.5"), 1234.5L));
    // Parsing stops at the comma and gives 1234. A parser that followed the locale would read
    // 1234.5 here, and 1234 from "1234.5" above.
    EXPECT_TRUE(sameAmount(ParseAmount("1234,5"), 1234.0L));
    EXPECT_TRUE(sameAmount(ParseAmount("1.5E-2"), 0.015L));
    // The result is a number, but rounding by way of locale-dependent text would spoil it as well.
    EXPECT_TRUE(sameAmount(RoundToPrecision(2.675L, 2), 2.68L));
    EXPECT_EQ(PlainAmountText("              1,234.50 "), "1234.50");
}

} // namespace
} // namespace vornel
