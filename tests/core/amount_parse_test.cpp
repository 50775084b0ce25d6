// Tests of reading an amount from text: ParseAmount, the cleaning of a tape line's amount text
// and the readings of that text without a string, against each other and against glibc's exact
// strtold.
#include "core/number/amount.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "amount_reference.h"

#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace vornel {
namespace {

using namespace std::string_literals;
using namespace vornel::testing;

// Checks the routes from text to amount at different strictness: ParseAmount on raw text,
// PlainAmountText as the cleaning step, groupedAmountText for pasted text, and plainCents, which
// yields an integer of cents. Tables hold the known cases and the odd ones. Random texts then
// compare ParseAmount with glibc's strtold, and plainCents with parsePlainAmount down to the bits.
// Where ParseAmount meets a text that does not fit, the tests expect a defined value rather than
// an error, so those expectations are part of its contract.
struct ParseCase {
    std::string text;
    Amount value;
};
// PrintToString quotes the text and escapes control characters and NUL, so rows such as a tab
// before 12 stay readable in a failure.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class ParseAmountTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAmountTable, reads_the_value_or_the_digits_before_the_fault)
{
    const ParseCase& c = GetParam();
    const Amount value = ParseAmount(c.text);
    // Plain equality would let a negative zero pass for zero; sameAmount also compares the signs.
    EXPECT_TRUE(sameAmount(value, c.value))
        << "'" << c.text << "' gave " << static_cast<double>(value);
}

// A text that does not fit loses its point and its sign: the blank behind "12.5 " makes it 125,
// and "-12.5x" gives 125 too. Digits of a faulty exponent do not count, so "1E5x" is 1. A point
// with nothing behind it is also a fault, hence "-5." is 5, but "5.E3" is 5000. From 2^63 to 2^64
// amounts lie 1 apart, so 9223372036854775809.5 is a tie and goes to the even neighbour ending in
// 10. The literal "12\0" is split from "34" because \034 would be one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseAmountTable,
    ::testing::Values(
        ParseCase{"", 0.0L}, ParseCase{"   ", 0.0L}, ParseCase{"-", 0.0L},
        ParseCase{" 12.5", 12.5L}, ParseCase{"+7", 7.0L}, ParseCase{".5", 0.5L},
        ParseCase{"-.5", -0.5L}, ParseCase{"1.5E-2", 0.015L}, ParseCase{"E5", 0.0L},
        ParseCase{"007", 7.0L}, ParseCase{"1.", 1.0L}, ParseCase{"-5.", 5.0L},
        ParseCase{"12.5 ", 125.0L}, ParseCase{"-12.5x", 125.0L}, ParseCase{"1,234.50", 1.0L},
        ParseCase{"1.5E+", 15.0L}, ParseCase{"1.2.3", 12.0L}, ParseCase{"abc", 0.0L},
        // More: signs, zeros, exponent letters, other white space.
        ParseCase{"-0", -0.0L}, ParseCase{"5.E3", 5000.0L}, ParseCase{"2e3", 2000.0L},
        ParseCase{"1.005", 1.005L}, ParseCase{"2.675", 2.675L}, ParseCase{"0.1", 0.1L},
        ParseCase{"-1234.50", -1234.5L}, ParseCase{"+", 0.0L}, ParseCase{" -", 0.0L},
        ParseCase{".", 0.0L}, ParseCase{"-.", 0.0L}, ParseCase{"5.x", 5.0L}, ParseCase{"5.E", 5.0L},
        ParseCase{"1E5x", 1.0L}, ParseCase{"1E+-5", 1.0L}, ParseCase{"\t12", 0.0L},
        ParseCase{"12\t", 12.0L}, ParseCase{"--1", 0.0L}, ParseCase{"1e-2", 0.01L},
        ParseCase{"1.5e+2", 150.0L}, ParseCase{"1 2", 1.0L},
        // The nearest amount, ties to the even significand.
        ParseCase{"9223372036854775808.5", 9223372036854775808.0L},
        ParseCase{"9223372036854775809.5", 9223372036854775810.0L},
        ParseCase{"9223372036854775808.500000000000000000001", 9223372036854775809.0L},
        ParseCase{"18446744073709551615", 18446744073709551615.0L},
        ParseCase{"18446744073709551616.5", 18446744073709551616.0L}, ParseCase{"1e-27", 1e-27L},
        ParseCase{"1e27", 1e27L}, ParseCase{"1e28", 1e28L},
        ParseCase{"123456789012345678901234567890", 123456789012345678901234567890.0L},
        // The range of amounts: the largest, beyond it, the smallest subnormal, below half of it.
        ParseCase{"1.18973149535723176502e4932", std::numeric_limits<Amount>::max()},
        ParseCase{"1.2e4932", std::numeric_limits<Amount>::infinity()},
        ParseCase{"-1e5000", -std::numeric_limits<Amount>::infinity()},
        ParseCase{"3.64519953188247460253e-4951", std::numeric_limits<Amount>::denorm_min()},
        ParseCase{"1.9e-4951", std::numeric_limits<Amount>::denorm_min()},
        ParseCase{"1.8e-4951", 0.0L}, ParseCase{"-1e-5000", -0.0L},
        ParseCase{"3.36210314311209350626e-4932", std::numeric_limits<Amount>::min()},
        // Bytes that fit nowhere, NUL included.
        ParseCase{"12\0"s
                  "34",
                  12.0L},
        ParseCase{"\0"s, 0.0L}, ParseCase{"1.5\0"s, 15.0L}, ParseCase{"\xff\xfe", 0.0L},
        ParseCase{"3\x80", 3.0L}, ParseCase{" \n5", 0.0L}));

TEST(ParseAmount, reads_texts_of_thousands_of_digits_and_huge_exponents)
{
    const std::string zeros(5000, '0');
    const std::string nines(5000, '9');
    // An exponent of 100000 nines fits no integer type, so a parser has to saturate it instead of
    // letting it wrap.
    const std::string hugeExponent(100000, '9');
    // The 1 stands at the 5001st decimal, so the value is 10^-5001 × 10^5000 = 0.1. Neither factor
    // is in the range of an amount; only their combination is.
    EXPECT_TRUE(sameAmount(ParseAmount("0." + zeros + "1E5000"), 0.1L));
    EXPECT_TRUE(sameAmount(ParseAmount("1" + zeros + "E-5000"), 1.0L));
    // 25 followed by 5000 zeros, times 10^-5001, is 2.5; the leading zeros must not use up the
    // digits the parser keeps.
    EXPECT_TRUE(sameAmount(ParseAmount("-" + zeros + "25" + zeros + "E-5001"), -2.5L));
    EXPECT_TRUE(
        sameAmount(ParseAmount("1.5E" + hugeExponent), std::numeric_limits<Amount>::infinity()));
    EXPECT_TRUE(
        sameAmount(ParseAmount("-1.5E" + hugeExponent), -std::numeric_limits<Amount>::infinity()));
    EXPECT_TRUE(sameAmount(ParseAmount("1.5E-" + hugeExponent), 0.0L));
    EXPECT_TRUE(sameAmount(ParseAmount("-1.5E-" + hugeExponent), -0.0L));
    // A zero mantissa wins over the exponent, so this is zero and not infinity.
    EXPECT_TRUE(sameAmount(ParseAmount("0E" + hugeExponent), 0.0L));
    // Failures read the digits before the fault, here beyond the range.
    EXPECT_TRUE(sameAmount(ParseAmount(nines + "x"), std::numeric_limits<Amount>::infinity()));
    // The E without digits is a fault, so the sign is lost and the result is positive infinity
    // although the text starts with "-".
    EXPECT_TRUE(sameAmount(ParseAmount("-" + nines + "." + nines + "E"),
                           std::numeric_limits<Amount>::infinity()));
    // The blank at the end spoils the whole text, exponent included, which leaves the single digit
    // 1.
    EXPECT_TRUE(sameAmount(ParseAmount("1E" + hugeExponent + " "), 1.0L));
    // 5000 digits that round like their first 20: both the long and the short text agree with
    // glibc.
    const std::string longText = "9223372036854775808." + std::string(4000, '4') + "9";
    // The fraction .444...9 is below a half however long it is, so the value rounds down.
    EXPECT_TRUE(sameAmount(ParseAmount(longText), 9223372036854775808.0L));
    const std::string halfAndMore = "9223372036854775808.5" + zeros + "1";
    // The 1 behind 5000 zeros lifts the fraction just above a half. A parser that drops far digits
    // without noting that one was not zero would see a tie and give the even 9223372036854775808.
    EXPECT_TRUE(sameAmount(ParseAmount(halfAndMore), 9223372036854775809.0L));
    const std::string halfExactly = "9223372036854775808.5" + zeros;
    EXPECT_TRUE(sameAmount(ParseAmount(halfExactly), 9223372036854775808.0L));
}

TEST(ParseAmount, agrees_with_an_exact_reference_on_random_decimal_texts)
{
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 2 != 0)
            text.push_back('-');
        // One text in ten gets up to 59 integer digits, the others up to 11. None at all is
        // possible, which gives texts such as ".5".
        const int integerDigits = static_cast<int>(random() % (i % 10 == 0 ? 60 : 12));
        const int fractionDigits = static_cast<int>(random() % (i % 7 == 0 ? 300 : 8));
        for (int d = 0; d < integerDigits; ++d)
            text.push_back(static_cast<char>('0' + random() % 10));
        text.push_back('.');
        // The bound is inclusive, so at least one digit follows the point; "12." alone would be a
        // text that does not fit, and strtold reads such texts by other rules.
        for (int d = 0; d <= fractionDigits; ++d)
            text.push_back(static_cast<char>('0' + random() % 10));
        // The exponent runs from -5000 to 4999, far enough to reach infinity and zero as well as
        // the subnormal amounts.
        if (random() % 3 == 0)
            text += "E" + std::to_string(static_cast<int>(random() % 10000) - 5000);
        const Amount value = ParseAmount(text);
        ASSERT_TRUE(sameAmount(value, referenceValue(text))) << text;
    }
}

TEST(ParseAmount, reads_whole_texts_exactly_and_others_as_the_digits_before_the_fault)
{
    // Texts of a small alphabet, most of which do not fit. One that fits reads as its value (a
    // zero of its sign when it has no mantissa digit); one that does not reads as the digits
    // before the fault run together, positive.
    const std::regex whole("^ *[-+]?(?=[\\s\\S])[0-9]*(\\.([0-9]+|(?=[eE])))?([eE][-+]?[0-9]+)?$");
    std::mt19937_64 random(77);
    // NUL is added as a character of its own so that random texts can hold it in the middle.
    const std::string alphabet = "0123456789.Ee+- ,x\t"s + '\0';
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int c = 0; c < length; ++c)
            text.push_back(alphabet[random() % alphabet.size()]);
        // For an empty or all-blank text the search gives npos; the minimum turns that into the
        // end of the text, which keeps the pointer below in range.
        const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
        const char* q = text.c_str() + start;
        // The end comes from the size and not from the first NUL, since a NUL inside the text is a
        // character like the others here.
        const char* const end = text.c_str() + text.size();
        const bool negative = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+'))
            ++q;
        std::string digits;
        bool point = false;
        // Digits are collected across the first point, so "1.5 " leaves "15"; a second point or
        // another character ends the run.
        for (; q != end; ++q)
            if (*q >= '0' && *q <= '9')
                digits.push_back(*q);
            else if (*q == '.' && !point)
                point = true;
            else
                break;
        // This is the reading of a text with a fault; the match below replaces it when the text
        // fits as a whole.
        Amount expected = digits.empty() ? 0.0L : referenceValue(digits);
        if (std::regex_match(text, whole)) {
            // "-E5" needs its own branch: strtold finds no number there and returns a positive
            // zero, while ParseAmount is expected to keep the sign.
            expected =
                digits.empty() ? (negative ? -0.0L : 0.0L) : referenceValue(text.substr(start));
        }
        ASSERT_TRUE(sameAmount(ParseAmount(text), expected)) << "'" << text << "'";
    }
}

struct PlainCase {
    std::string text;
    std::string plain;
};
void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class PlainAmountTextTable : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainAmountTextTable, removes_separators_and_trims_control_characters_and_blanks)
{
    EXPECT_EQ(PlainAmountText(GetParam().text), GetParam().plain);
}

// Commas go wherever they stand, but blanks and control characters only at the two ends, so "1 2"
// keeps its blank. The character \x7f is not trimmed. Its literal is split from "5" because the
// hexadecimal escape would otherwise take in the 5.
INSTANTIATE_TEST_SUITE_P(Texts, PlainAmountTextTable,
                         ::testing::Values(PlainCase{"              1,234.50 ", "1234.50"},
                                           PlainCase{"1,234,567", "1234567"}, PlainCase{"", ""},
                                           PlainCase{" , ", ""},
                                           PlainCase{"\t\r\n-12.5\x1f ", "-12.5"},
                                           PlainCase{"\0 7\0"s, "7"}, PlainCase{"1 2", "1 2"},
                                           PlainCase{",,1,", "1"},
                                           PlainCase{"\x7f"
                                                     "5",
                                                     "\x7f"
                                                     "5"}));

// A pasted amount: "," or a single space counts only where it groups thousands, the same one
// throughout; every other text is none, so a decimal comma is never taken for a separator.
struct GroupedCase {
    std::string text;
    // nullopt stands for a text that is no amount; it is distinct from an empty string, so an
    // empty result would fail those rows.
    std::optional<std::string> amount;
};
void PrintTo(const GroupedCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class GroupedAmountTextTable : public ::testing::TestWithParam<GroupedCase> {};

TEST_P(GroupedAmountTextTable, reads_plain_or_thousands_grouped_digits_and_nothing_else)
{
    EXPECT_EQ(groupedAmountText(GetParam().text), GetParam().amount);
}

// The first group has one to three digits and the later ones exactly three, which is why
// "1234,567" and "1,50" are refused. Groups end at the point, so "1,234.567,000" is refused as
// well. Leading zeros survive: "0,001" becomes "0001".
INSTANTIATE_TEST_SUITE_P(
    Texts, GroupedAmountTextTable,
    ::testing::Values(
        // Plain digits, a sign, a point, the blanks around.
        GroupedCase{"12", "12"}, GroupedCase{" \t-12.50\t ", "-12.50"}, GroupedCase{".5", ".5"},
        GroupedCase{"5.", "5."}, GroupedCase{"-.5", "-.5"}, GroupedCase{"0012", "0012"},
        GroupedCase{"12345678901234567890", "12345678901234567890"},
        // Groups of three, with "," or one space, the same throughout.
        GroupedCase{"1,234.50", "1234.50"}, GroupedCase{"1,234,567", "1234567"},
        GroupedCase{"-999,000", "-999000"}, GroupedCase{"1 234 567.5", "1234567.5"},
        GroupedCase{"0,001", "0001"}, GroupedCase{" 12 345 ", "12345"},
        // Decimal commas and separators out of place.
        GroupedCase{"1,50", std::nullopt}, GroupedCase{"2,25", std::nullopt},
        GroupedCase{"12,34", std::nullopt}, GroupedCase{"1,2345", std::nullopt},
        GroupedCase{"1234,567", std::nullopt}, GroupedCase{",123", std::nullopt},
        GroupedCase{"1,234,", std::nullopt}, GroupedCase{"1,,234", std::nullopt},
        GroupedCase{"1.234,50", std::nullopt}, GroupedCase{"1,234.567,000", std::nullopt},
        GroupedCase{"-,123", std::nullopt},
        // Blanks inside: only a single space between groups of thousands.
        GroupedCase{"1 2", std::nullopt}, GroupedCase{"- 5", std::nullopt},
        GroupedCase{"1  234", std::nullopt}, GroupedCase{"1\t234", std::nullopt},
        GroupedCase{"1,234 567", std::nullopt}, GroupedCase{"1 234,567", std::nullopt},
        GroupedCase{"12 .5", std::nullopt},
        // No digit, other signs and characters, control characters.
        GroupedCase{"", std::nullopt}, GroupedCase{" \t ", std::nullopt},
        GroupedCase{"-", std::nullopt}, GroupedCase{".", std::nullopt},
        GroupedCase{"-.", std::nullopt}, GroupedCase{"+5", std::nullopt},
        GroupedCase{"--5", std::nullopt}, GroupedCase{"5-", std::nullopt},
        GroupedCase{"1.2.3", std::nullopt}, GroupedCase{"1e5", std::nullopt},
        GroupedCase{"12abc", std::nullopt}, GroupedCase{"\r5", std::nullopt},
        GroupedCase{"5\n", std::nullopt}, GroupedCase{"\x01\x02", std::nullopt},
        GroupedCase{"5\0"s, std::nullopt},
        GroupedCase{"\xc2\xa0"
                    "5",
                    std::nullopt}));

struct CentsCase {
    std::string text;
    // nullopt means only that plainCents declines the text, not that the text has no value: "1e5"
    // is declined here, yet ParseAmount reads it.
    std::optional<std::int64_t> cents;
};
void PrintTo(const CentsCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class PlainCentsTable : public ::testing::TestWithParam<CentsCase> {};

// Folds the success flag and the output argument into one optional, so cents is used only after
// plainCents has reported success.
std::optional<std::int64_t> plainCentsOf(std::string_view text)
{
    std::int64_t cents = 0;
    if (!plainCents(text, cents))
        return std::nullopt;
    return cents;
}

// Whole cents read as parsePlainAmount reads the same text: the quotient by 100, to the bit.
TEST_P(PlainCentsTable, reads_whole_cents_below_the_bound_as_parse_plain_amount_does)
{
    const CentsCase& c = GetParam();
    EXPECT_EQ(plainCentsOf(c.text), c.cents);
    // The quotient is taken in Amount, so -5 cents are compared as -5 / 100 with what
    // parsePlainAmount makes of "  -0.05".
    if (c.cents)
        EXPECT_TRUE(sameBits(parsePlainAmount(c.text), static_cast<Amount>(*c.cents) / 100));
}

// A single decimal counts tens of cents, so "12.5" is 1250. "-0.00" is declined because an integer
// cannot hold the sign of a zero. The last accepted value, 999,999,999,999,999.99, becomes
// 99999999999999999, well inside 64 bits. A comma may stand among the integer digits or at the
// end, but not between decimals.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlainCentsTable,
    ::testing::Values(CentsCase{"              1,234.50 ", 123450}, CentsCase{"7", 700},
                      CentsCase{"  -0.05", -5}, CentsCase{"+3", 300}, CentsCase{"12.5", 1250},
                      CentsCase{"\t12.5\t", 1250}, CentsCase{",,5,", 500}, CentsCase{"0.00", 0},
                      CentsCase{"999,999,999,999,999.99", 99999999999999999},
                      CentsCase{"-999,999,999,999,999.99", -99999999999999999},
                      CentsCase{"1,000,000,000,000,000.00", std::nullopt},
                      CentsCase{"-0.00", std::nullopt}, CentsCase{"1.234", std::nullopt},
                      CentsCase{"1.", std::nullopt}, CentsCase{".5", std::nullopt},
                      CentsCase{"1e5", std::nullopt}, CentsCase{"1 2", std::nullopt},
                      CentsCase{"1,2.5,", 1250}, CentsCase{"1.2,5", std::nullopt},
                      CentsCase{"-", std::nullopt}, CentsCase{"", std::nullopt},
                      CentsCase{"--5", std::nullopt}));

// Every text that gives cents reads as parsePlainAmount reads it, and every amount of whole
// cents below the bound, as its tape field shows it, gives its cents.
TEST(PlainCents, agrees_with_parse_plain_amount_on_random_texts)
{
    std::mt19937_64 random(4242);
    // The 9 appears twice, which brings the alphabet to 16 characters and makes 9 twice as likely
    // as another digit.
    const std::string alphabet = "0123456789.,-+ 9";
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        const std::size_t length = random() % 24;
        for (std::size_t k = 0; k < length; ++k)
            text.push_back(alphabet[random() % alphabet.size()]);
        // Most random texts are declined; the comparison runs for those that give cents.
        if (const std::optional<std::int64_t> cents = plainCentsOf(text)) {
            ASSERT_TRUE(sameBits(parsePlainAmount(text), static_cast<Amount>(*cents) / 100))
                << text;
        }
        const auto whole = static_cast<std::int64_t>(random() % kWholeCentsBound);
        // random() is unsigned, so the whole product is computed modulo 2^64: times -1 gives the
        // wrapped complement, and the conversion to int64_t turns it back into the negative number
        // of cents.
        const std::int64_t cents = (random() % 2 ? -1 : 1) * (whole * 100 + random() % 100);
        const Amount value = static_cast<Amount>(cents) / 100;
        if (cents == 0)
            continue;
        // The field comes with blanks in front and thousands separators, so this also proves that
        // plainCents copes with both.
        ASSERT_EQ(plainCentsOf(AmountField(value, PrecisionMode::TwoDecimals)), cents) << cents;
    }
}

} // namespace
} // namespace vornel
