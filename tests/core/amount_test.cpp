// Tests of the amount text: the tape field in the three precision modes, the amount line, the
// plain fixed-point text, rounding to the precision mode, reading an amount and cleaning a tape
// line's amount text. Known cases come in tables; random amounts (fixed seeds) are checked
// against glibc's exact conversions under the "C" locale, used here as an independent reference.
#include "core/number/amount.h"
#include "core/number/decimal_digits.h"

#include <gtest/gtest.h>

#include "amount_bits.h"

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace vornel {
namespace {

using namespace std::string_literals;

// Checks the conversions of amounts to text and back, first on tables of known cases and then on
// random amounts. AmountSource supplies the random amounts from fixed seeds; references come from
// glibc's printf and strtold, or from roundedHalfUp, which works on the text alone. Output tests
// look at padding, separators, signs and rounding, input tests at exact rounding and faulty texts,
// and some tests feed the output back into ParseAmount. The references read and write a decimal
// point only under the "C" locale, so a test that switches the locale has to restore it.
std::string padded(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Same value and same sign: a negative zero is not a zero here.
bool sameAmount(Amount a, Amount b)
{
    // NaN is unequal even to itself, so two NaNs have to be matched before the comparison below.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return a == b && std::signbit(a) == std::signbit(b);
}

// glibc's strtold, correctly rounded; the tests run under the "C" locale.
Amount referenceValue(const std::string& text)
{
    // With no end pointer, text behind the number is ignored without notice; callers pass texts
    // that are numbers as a whole.
    return std::strtold(text.c_str(), nullptr);
}

// The reading of `value` to `digits` significant digits by glibc's exact printf: digits and the
// exponent E of 0.d1d2... × 10^E.
std::pair<std::string, int> referenceReading(Amount value, int digits)
{
    char buffer[64];
    // One digit stands before the point, so digits - 1 decimals give the wanted count. The sign is
    // removed first because the point is later erased at index 1.
    std::snprintf(buffer, sizeof buffer, "%.*Le", digits - 1, std::fabs(value));
    std::string text(buffer);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(1, 1); // the point
    // printf writes d.ddd × 10^e, and moving the point before the first digit adds one: 2.5 prints
    // with e+00 and has exponent 1 as 0.25 × 10^1.
    return {mantissa, std::atoi(text.c_str() + e + 1) + 1};
}

// Random amounts: the whole range of the format (normal and subnormal), and amounts as they
// stand on a tape (cents, whole numbers, results of divisions).
class AmountSource {
public:
    explicit AmountSource(unsigned seed) : m_random(seed) {}

    // Draws the bits of the 80-bit format directly, so very large, very small and subnormal
    // amounts come up as readily as ordinary ones.
    Amount anyFinite()
    {
        std::uint64_t mantissa = m_random();
        // The remainder stops at 0x7ffe, because the exponent 0x7fff belongs to infinity and NaN.
        std::uint16_t exponent = static_cast<std::uint16_t>(m_random() % 0x7fff);
        // The format stores the leading bit of the significand explicitly. It must be set for a
        // normal number and clear for exponent 0, otherwise the bits would not form the amount
        // meant here.
        if (exponent != 0) {
            mantissa |= std::uint64_t{1} << 63;
        } else {
            mantissa &= ~(std::uint64_t{1} << 63);
        }
        if (m_random() % 2 != 0) {
            exponent |= 0x8000;
        }
        return vornel::testing::fromBits((exponent & 0x8000) != 0, exponent & 0x7fff, mantissa);
    }

    // Zero is among the results, and with the negative sign it is a negative zero, so callers that
    // need a nonzero amount have to skip it.
    Amount typical()
    {
        const Amount sign = m_random() % 2 != 0 ? -1 : 1;
        switch (m_random() % 4) {
        case 0:
            return sign * static_cast<Amount>(m_random() % 100000000) / 100;
        case 1:
            return sign * static_cast<Amount>(m_random() % 1000000000000ULL);
        case 2:
            // The divisor runs from 1 to 997; the added 1 rules out a division by zero.
            return sign * static_cast<Amount>(m_random() % 1000000) /
                   static_cast<Amount>(m_random() % 997 + 1);
        default: {
            // scale lies between -30 and 29, so the fraction from 0 to 1 is multiplied by 2^-90 up
            // to 2^87.
            const int scale = static_cast<int>(m_random() % 60) - 30;
            return sign * std::ldexp(static_cast<Amount>(m_random()) / 0x1p64L, scale * 3);
        }
        }
    }

    // Tests draw their widths and exponents from the same generator; such a draw shifts the
    // amounts that follow it.
    std::mt19937_64& random() { return m_random; }

private:
    std::mt19937_64 m_random;
};

// The three texts are written without padding; the test pads them to the width of the field.
struct FieldCase {
    Amount value;
    const char* whole;
    const char* twoDecimals;
    const char* floating;
};

// Each table prints its cases by their values, which also names them in the test list.
std::string valueText(Amount v)
{
    char buf[64];
    // 21 significant digits are enough to tell any two amounts with a 64-bit significand apart.
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
    return buf;
}
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << valueText(c.value);
}

class AmountFieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AmountFieldTable, shows_the_value_right_aligned_in_each_mode)
{
    const FieldCase& c = GetParam();
    // padded leaves longer texts as they are, so the 23 characters of 999,999,999,999,999,999 are
    // expected unpadded.
    EXPECT_EQ(AmountField(c.value, PrecisionMode::Whole), padded(c.whole, 22));
    EXPECT_EQ(AmountField(c.value, PrecisionMode::TwoDecimals), padded(c.twoDecimals, 22));
    EXPECT_EQ(AmountField(c.value, PrecisionMode::Floating), padded(c.floating, 22));
}

// A rounded zero keeps its minus when the first dropped digit is not zero: -0.4 shows "-0" and
// -0.004 shows "-0.00", but -0.05 in whole numbers shows "0". Floating keeps 15 significant
// digits, so 999999999999999999 becomes 1E18. It turns to the exponent form at 1e15 and for
// 0.00001234, while 0.0001234 is still plain. The other two modes turn to it at 1e18 and keep 18
// digits there, as the largest amount shows. Both infinities read "INF" without a sign.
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

// The field takes 22 characters, or more when the amount needs them, and the blank and the mark
// add two. The precision mode changes the field only; 1e20 gives the same line in all three modes.
INSTANTIATE_TEST_SUITE_P(
    AmountLines, FormatTapeLineTable,
    ::testing::Values(TapeLineCase{'+', 1234.5L, PrecisionMode::TwoDecimals, "              1,234.50 +"},
                      TapeLineCase{'+', 1234.5L, PrecisionMode::Whole, "                 1,235 +"},
                      TapeLineCase{'+', 1234.5L, PrecisionMode::Floating, "                1234.5 +"},
                      TapeLineCase{'*', 1e20L, PrecisionMode::Whole, "                  1E20 *"},
                      TapeLineCase{'*', 1e20L, PrecisionMode::TwoDecimals, "                  1E20 *"},
                      TapeLineCase{'*', 1e20L, PrecisionMode::Floating, "                  1E20 *"},
                      // 23 characters of field: a line of 25 with no leading blank.
                      TapeLineCase{'-', 999999999999999999.0L, PrecisionMode::Whole,
                                   "999,999,999,999,999,999 -"},
                      TapeLineCase{'=', -0.004L, PrecisionMode::TwoDecimals, "                 -0.00 ="}));

// width is the minimum length of the text and decimals the digits behind the point; text is the
// full expected result with its blanks.
struct FixedCase {
    Amount value;
    int width;
    int decimals;
    const char* text;
};
void PrintTo(const FixedCase& c, std::ostream* os)
{
    *os << valueText(c.value) << " width " << c.width << " decimals " << c.decimals;
}

class FixedTextTable : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTable, writes_plain_fixed_point_or_scientific_text)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(FixedText(c.value, c.width, c.decimals), c.text);
}

// Unlike the tape field, the fixed text keeps the sign even of a true negative zero: -0.0 gives
// "-0.00". Digits beyond the reading are zeros, so 1e-18 vanishes at 20 decimals because the
// reading ends at the 17th, and 6e-18 rounds up to 1 in that place. The scientific form takes its
// decimals from the width and not from the argument: width 10 leaves one decimal in "-1.2E+0040".
// Infinity carries its sign and NaN does not.
INSTANTIATE_TEST_SUITE_P(
    FixedTexts, FixedTextTable,
    ::testing::Values(FixedCase{1234.5L, 22, 2, "               1234.50"},
                      FixedCase{-0.005L, 22, 0, "                    -0"},
                      FixedCase{9.995L, 20, 2, "               10.00"},
                      FixedCase{1e30L, 20, 2, "1000000000000000000000000000000.00"},
                      FixedCase{2e36L, 20, 2, " 2.00000000000E+0036"},
                      // More: signs of zero, the 17-decimal reading below 10, the 19-digit
                      // reading of 10 to 16, and the scientific form's digit count and rounding.
                      FixedCase{-0.0L, 8, 2, "   -0.00"}, FixedCase{-0.004L, 0, 2, "-0.00"},
                      FixedCase{0.0L, 0, 0, "0"}, FixedCase{2.675L, 0, 2, "2.68"},
                      FixedCase{1.005L, 0, 2, "1.01"}, FixedCase{0.125L, 0, 2, "0.13"},
                      FixedCase{0.3L, 0, 20, "0.30000000000000000000"},
                      FixedCase{12.3L, 0, 20, "12.30000000000000000000"},
                      FixedCase{1e-18L, 0, 20, "0.00000000000000000000"},
                      FixedCase{6e-18L, 0, 17, "0.00000000000000001"},
                      FixedCase{123.456L, 0, 0, "123"}, FixedCase{-99.995L, 0, 2, "-100.00"},
                      FixedCase{1.5e37L, 20, 2, " 1.50000000000E+0037"},
                      FixedCase{-1.23456789e40L, 10, 0, "-1.2E+0040"},
                      FixedCase{1.25e38L, 4, 0, " 1.2E+0038"},
                      FixedCase{9.9999999e50L, 30, 5, "     9.99999990000000000E+0050"},
                      FixedCase{std::numeric_limits<Amount>::quiet_NaN(), 6, 2, "   Nan"},
                      FixedCase{std::numeric_limits<Amount>::infinity(), 6, 2, "  +Inf"},
                      FixedCase{-std::numeric_limits<Amount>::infinity(), 0, 2, "-Inf"}));

TEST(FixedText, counts_a_width_above_255_as_255)
{
    // "1.5" has 3 characters, so 252 blanks stand before it.
    EXPECT_EQ(FixedText(1.5L, 1000, 1), padded("1.5", 255));
    // A negative width means no padding and not an error.
    EXPECT_EQ(FixedText(1.5L, -3, 1), "1.5");
}

struct RoundCase {
    Amount value;
    int decimals;
    Amount rounded;
};
void PrintTo(const RoundCase& c, std::ostream* os)
{
    *os << valueText(c.value) << " to " << c.decimals;
}

class RoundToPrecisionTable : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToPrecisionTable, rounds_halves_away_from_zero_on_the_decimal_reading)
{
    const RoundCase& c = GetParam();
    const Amount rounded = RoundToPrecision(c.value, c.decimals);
    // sameAmount is needed for rows such as -0.4, whose result is a negative zero that == would
    // take for zero.
    EXPECT_TRUE(sameAmount(rounded, c.rounded))
        << "got " << static_cast<double>(rounded) << " for " << static_cast<double>(c.value);
}

// The binary neighbour of a decimal may lie just below the half, yet 2.675 must give 2.68, so the
// decision is made on the decimal reading. An exact half such as -2.5 moves away from zero to -3.
// Infinity and NaN give zero, so a caller cannot recognise them in the result.
INSTANTIATE_TEST_SUITE_P(
    Roundings, RoundToPrecisionTable,
    ::testing::Values(RoundCase{1.005L, 2, 1.01L}, RoundCase{2.675L, 2, 2.68L},
                      RoundCase{99.995L, 2, 100.0L}, RoundCase{-0.005L, 2, -0.01L},
                      RoundCase{0.125L, 2, 0.13L}, RoundCase{-0.004L, 2, -0.0L},
                      RoundCase{2.5L, 0, 3.0L}, RoundCase{-2.5L, 0, -3.0L},
                      RoundCase{0.5L, 0, 1.0L}, RoundCase{2e36L, 2, 2e36L},
                      RoundCase{2e36L, 0, 2e36L},
                      RoundCase{1.23456789012345e37L, 2, 1.23456789012e37L},
                      RoundCase{std::numeric_limits<Amount>::infinity(), 2, 0.0L},
                      RoundCase{std::numeric_limits<Amount>::quiet_NaN(), 0, 0.0L},
                      RoundCase{-0.4L, 0, -0.0L}, RoundCase{1234.5678L, 2, 1234.57L}));

struct ParseCase {
    std::string text;
    Amount value;
};
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

class ParseAmountTable : public ::testing::TestWithParam<ParseCase> {};

// ParseAmount reports no error: a text that does not fit still gives a value, and the rows fix
// which one.
TEST_P(ParseAmountTable, reads_the_value_or_the_digits_before_the_fault)
{
    const ParseCase& c = GetParam();
    const Amount value = ParseAmount(c.text);
    EXPECT_TRUE(sameAmount(value, c.value))
        << "'" << c.text << "' gave " << static_cast<double>(value);
}

// The fault rule explains the surprising rows: "1.2.3" stops at the second point and joins 1 and 2
// to 12, and "1.5E+" gives 15. Only blanks may lead, so a tab before 12 gives 0. Above 2^64
// amounts lie 2 apart, hence 18446744073709551616.5 falls back to 18446744073709551616. At the low
// end half of the smallest subnormal is about 1.82e-4951: 1.9e-4951 rounds up to that subnormal
// and 1.8e-4951 down to zero. A tiny negative keeps its sign as a negative zero.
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
    // This many nines overflow an integer of any built-in size, so the exponent has to be limited
    // while it is read.
    const std::string hugeExponent(100000, '9');
    EXPECT_TRUE(sameAmount(ParseAmount("0." + zeros + "1E5000"), 0.1L));
    // 5000 zeros and the exponent -5000 cancel out to 1, though the mantissa alone is beyond the
    // largest amount.
    EXPECT_TRUE(sameAmount(ParseAmount("1" + zeros + "E-5000"), 1.0L));
    EXPECT_TRUE(sameAmount(ParseAmount("-" + zeros + "25" + zeros + "E-5001"), -2.5L));
    EXPECT_TRUE(
        sameAmount(ParseAmount("1.5E" + hugeExponent), std::numeric_limits<Amount>::infinity()));
    EXPECT_TRUE(
        sameAmount(ParseAmount("-1.5E" + hugeExponent), -std::numeric_limits<Amount>::infinity()));
    EXPECT_TRUE(sameAmount(ParseAmount("1.5E-" + hugeExponent), 0.0L));
    EXPECT_TRUE(sameAmount(ParseAmount("-1.5E-" + hugeExponent), -0.0L));
    // Zero stays zero under any exponent; scaling it by an infinite power would give NaN.
    EXPECT_TRUE(sameAmount(ParseAmount("0E" + hugeExponent), 0.0L));
    // Failures read the digits before the fault, here beyond the range.
    EXPECT_TRUE(sameAmount(ParseAmount(nines + "x"), std::numeric_limits<Amount>::infinity()));
    // The digits of both halves run together into 10000 nines, and as the text has a fault its
    // minus is dropped.
    EXPECT_TRUE(sameAmount(ParseAmount("-" + nines + "." + nines + "E"),
                           std::numeric_limits<Amount>::infinity()));
    // The last blank makes the exponent part of the fault, so only the mantissa digit counts.
    EXPECT_TRUE(sameAmount(ParseAmount("1E" + hugeExponent + " "), 1.0L));
    // 5000 digits that round like their first 20: both the long and the short text agree with
    // glibc.
    const std::string longText = "9223372036854775808." + std::string(4000, '4') + "9";
    // The discarded part starts with 4, so it stays below a half whatever follows.
    EXPECT_TRUE(sameAmount(ParseAmount(longText), 9223372036854775808.0L));
    const std::string halfAndMore = "9223372036854775808.5" + zeros + "1";
    // The deciding digit comes 5001 places behind the 5; cutting the text early would turn this
    // into the tie of the next check.
    EXPECT_TRUE(sameAmount(ParseAmount(halfAndMore), 9223372036854775809.0L));
    const std::string halfExactly = "9223372036854775808.5" + zeros;
    // An exact tie goes to the even significand, and 9223372036854775808 is 2^63.
    EXPECT_TRUE(sameAmount(ParseAmount(halfExactly), 9223372036854775808.0L));
}

TEST(ParseAmount, agrees_with_an_exact_reference_on_random_decimal_texts)
{
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 2 != 0) {
            text.push_back('-');
        }
        // Up to 59 digits in one text of ten and up to 11 in the others; long mantissas are the
        // ones that need correct rounding beyond 64 bits.
        const int integerDigits = static_cast<int>(random() % (i % 10 == 0 ? 60 : 12));
        const int fractionDigits = static_cast<int>(random() % (i % 7 == 0 ? 300 : 8));
        for (int d = 0; d < integerDigits; ++d) {
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        text.push_back('.');
        // The loop runs once even for a count of 0, because a point without a digit behind it
        // would not fit the grammar of ParseAmount.
        for (int d = 0; d <= fractionDigits; ++d) {
            text.push_back(static_cast<char>('0' + random() % 10));
        }
        if (random() % 3 == 0) {
            // Exponents from -5000 to 4999 pass both ends of the range, so infinity and both zeros
            // occur among the expected values.
            text += "E" + std::to_string(static_cast<int>(random() % 10000) - 5000);
        }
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
    const std::string alphabet = "0123456789.Ee+- ,x\t"s + '\0';
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int c = 0; c < length; ++c) {
            text.push_back(alphabet[random() % alphabet.size()]);
        }
        // npos for a text of blanks only, or for an empty one, becomes the size, so q starts at
        // the end.
        const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
        const char* q = text.c_str() + start;
        const char* const end = text.c_str() + text.size();
        // Noted before q moves on, since a text that fits without mantissa digits needs the sign
        // for its zero.
        const bool negative = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+')) {
            ++q;
        }
        std::string digits;
        bool point = false;
        // Rebuilds what ParseAmount is expected to fall back on: "-12.5x" leaves "125", with the
        // first point skipped and the sign already passed.
        for (; q != end; ++q) {
            if (*q >= '0' && *q <= '9') {
                digits.push_back(*q);
            } else if (*q == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        Amount expected = digits.empty() ? 0.0L : referenceValue(digits);
        if (std::regex_match(text, whole)) {
            // strtold finds no number in "-E5" and returns zero without a sign, so texts without a
            // mantissa digit are decided here.
            expected =
                digits.empty() ? (negative ? -0.0L : 0.0L) : referenceValue(text.substr(start));
        }
        ASSERT_TRUE(sameAmount(ParseAmount(text), expected)) << "'" << text << "'";
    }
}

TEST(DecimalReading, equals_the_correctly_rounded_18_digits_of_glibc)
{
    AmountSource source(12345);
    for (int i = 0; i < 30000; ++i) {
        // One amount in twenty comes from the whole range of the format, where the exact decimal
        // expansion can have thousands of digits.
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        if (value == 0) {
            continue;
        }
        DecimalDigits digits = exactDecimalDigits(value);
        roundToNearestEven(digits, 18);
        const auto [expected, exponent] = referenceReading(value, 18);
        std::string shown(digits.digit, static_cast<std::size_t>(digits.count));
        // Trailing zeros are not stored, so a short reading is filled up; the subtraction relies
        // on the rounding having left at most 18 digits.
        shown.append(18 - shown.size(), '0');
        ASSERT_EQ(shown, expected) << static_cast<double>(value);
        ASSERT_EQ(digits.exponent, exponent) << static_cast<double>(value);
    }
}

TEST(DecimalReading, rounds_exact_ties_to_even)
{
    // 2^-1 .. 2^-20 and integers with a 5 after the cut are exact decimal ties.
    struct Case {
        Amount value;
        int keep;
        const char* digits;
        int exponent;
    };
    // keep counts significant digits. 1000000000000000001.5 with 19 kept has the odd digit 1
    // before the half and rounds up to end in 2, while 1000000000000000000.5 stays and then loses
    // its zeros, leaving "1" with exponent 19. For 9.5 the carry produces a new top digit, and the
    // exponent goes from 1 to 2.
    const Case cases[] = {{0.125L, 2, "12", 0},
                          {0.375L, 2, "38", 0},
                          {2.5L, 1, "2", 1},
                          {3.5L, 1, "4", 1},
                          {0.5L, 0, "", 0},
                          {0.75L, 0, "1", 1},
                          {1000000000000000000.5L, 19, "1", 19},
                          {1000000000000000001.5L, 19, "1000000000000000002", 19},
                          {9.5L, 1, "1", 2}};
    for (const Case& c : cases) {
        DecimalDigits digits = exactDecimalDigits(c.value);
        roundToNearestEven(digits, c.keep);
        EXPECT_EQ(std::string(digits.digit, static_cast<std::size_t>(digits.count)), c.digits)
            << static_cast<double>(c.value);
        EXPECT_EQ(digits.exponent, c.exponent) << static_cast<double>(c.value);
    }
}

// The text without its thousands separators, a plain decimal for the reference parser.
std::string withoutSeparators(const std::string& text)
{
    std::string plain;
    for (char c : text) {
        // Blanks are dropped as well, which also removes the padding of a field.
        if (c != ',' && c != ' ') {
            plain.push_back(c);
        }
    }
    return plain;
}

TEST(AmountText, reads_back_exactly_the_value_it_shows)
{
    AmountSource source(99);
    for (int i = 0; i < 20000; ++i) {
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        for (PrecisionMode mode : {PrecisionMode::TwoDecimals, PrecisionMode::Floating}) {
            const std::string field = AmountField(value, mode);
            const std::string shown = withoutSeparators(field);
            // The value read back is compared with the text shown, not with the original amount:
            // 0.125 shows 0.13 and has to come back as 0.13. Two zeros count as equal here
            // whatever their signs.
            ASSERT_TRUE(sameAmount(ParseAmount(PlainAmountText(field)), referenceValue(shown)) ||
                        (ParseAmount(PlainAmountText(field)) == 0 && referenceValue(shown) == 0))
                << field;
        }
        const std::string fixed = FixedText(value, 22, 2);
        // The fixed text has no separators and only leading blanks, so ParseAmount takes it
        // without the cleaning step, and here the sign of a zero must survive.
        ASSERT_TRUE(sameAmount(ParseAmount(fixed), referenceValue(withoutSeparators(fixed))))
            << fixed;
    }
}

// `text` (a plain decimal, digits and one point) rounded half up at `decimals` decimals, done on
// the text independently of the library.
std::string roundedHalfUp(std::string text, int decimals)
{
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // Cuts or fills the fraction to one digit more than is kept. That extra digit alone decides a
    // rounding half up, so the ones behind it can go.
    fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
    std::string kept = integer + fraction.substr(0, static_cast<std::size_t>(decimals));
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        // The carry turns trailing nines to zeros: 9.995 at 2 decimals keeps "999", becomes "000",
        // and the 1 put in front gives "1000", which reads 10.00.
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') {
            kept[static_cast<std::size_t>(i--)] = '0';
        }
        if (i < 0) {
            kept.insert(0, "1");
        } else {
            ++kept[static_cast<std::size_t>(i)];
        }
    }
    // Counted from the right, because the carry may have made the integer part one digit longer.
    const std::size_t integerLength = kept.size() - static_cast<std::size_t>(decimals);
    std::string result = kept.substr(0, integerLength);
    // Strips leading zeros but leaves the last one, so an integer part of zeros only still shows
    // "0".
    result.erase(0, std::min(result.find_first_not_of('0'), result.size() - 1));
    if (decimals > 0) {
        result += "." + kept.substr(integerLength);
    }
    return result;
}

TEST(FixedText, equals_the_exact_reading_rounded_half_up)
{
    AmountSource source(4242);
    for (int i = 0; i < 20000; ++i) {
        Amount value = source.typical();
        if (i % 5 == 0) {
            // Scaling by 2^0 to 2^99 produces large amounts with long integer parts; the ones that
            // grow too large are skipped below.
            value = std::ldexp(source.typical(), static_cast<int>(source.random()() % 100));
        }
        // The reference builds plain digits, so amounts near the change to the scientific form,
        // which 2e36 already has, are left out.
        if (std::fabs(value) >= 0x1p120L) {
            continue;
        }
        const Amount magnitude = std::fabs(value);
        // The reading: 17 decimals below 10; otherwise 18 significant digits, 19 when the
        // leading digits are 10 to 15.
        char buffer[200];
        if (magnitude < 10) {
            std::snprintf(buffer, sizeof buffer, "%.17Lf", magnitude);
        } else {
            std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
            // Index 1 is the point, so index 2 holds the second digit: 15.7 prints as 1.57... and
            // is read to 19 digits, 16.2 to 18.
            const bool wide = buffer[0] == '1' && buffer[2] <= '5';
            const auto [digits, exponent] = referenceReading(magnitude, wide ? 19 : 18);
            std::string fixed = digits;
            // When the exponent exceeds the digits read, the number is an integer and zeros fill
            // the places beyond the reading; otherwise the point goes in after exponent digits.
            if (static_cast<int>(fixed.size()) < exponent) {
                fixed.append(static_cast<std::size_t>(exponent) - fixed.size(), '0');
            } else {
                fixed.insert(static_cast<std::size_t>(exponent), ".");
            }
            std::snprintf(buffer, sizeof buffer, "%s", fixed.c_str());
        }
        for (int decimals : {0, 2}) {
            // The sign is taken from the amount and not from the rounded digits, so -0.004 is
            // expected as "-0.00".
            const std::string expected =
                (std::signbit(value) ? "-" : "") + roundedHalfUp(buffer, decimals);
            ASSERT_EQ(FixedText(value, 0, decimals), expected) << buffer;
        }
    }
}

TEST(AmountText, halves_round_away_from_zero)
{
    std::mt19937_64 random(5);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t units = random() % 100000000000000ULL;
        // units + 0.5 whole units, and units + 0.5 cents: 12345.5 and 123.455.
        const std::string half = std::to_string(units) + ".5";
        // Adding 100 and dropping the first character keeps a leading zero: for units 12305 the
        // remainder 5 becomes "105", then "05", and the text is 123.055.
        const std::string halfCent =
            std::to_string(units / 100) + "." + std::to_string(100 + units % 100).substr(1) + "5";
        // Rounding away from zero adds one unit for both signs, since the sign is put before the
        // magnitude; 12345 becomes 12346, or 123.46 as cents.
        const std::uint64_t up = units + 1;
        const std::string upCents =
            std::to_string(up / 100) + "." + std::to_string(100 + up % 100).substr(1);
        for (const char* sign : {"", "-"}) {
            const Amount wholeHalf = ParseAmount(sign + half);
            const Amount centHalf = ParseAmount(sign + halfCent);
            ASSERT_EQ(withoutSeparators(AmountField(wholeHalf, PrecisionMode::Whole)),
                      sign + std::to_string(up));
            ASSERT_EQ(withoutSeparators(AmountField(centHalf, PrecisionMode::TwoDecimals)), sign + upCents);
            ASSERT_EQ(FixedText(centHalf, 0, 2), sign + upCents);
            ASSERT_TRUE(
                sameAmount(RoundToPrecision(wholeHalf, 0), ParseAmount(sign + std::to_string(up))));
            // The expected amount is parsed from text, so the rounded result must be the amount
            // nearest to that decimal, not merely close to it.
            ASSERT_TRUE(sameAmount(RoundToPrecision(centHalf, 2), ParseAmount(sign + upCents)));
        }
    }
}

TEST(AmountText, no_output_is_shorter_than_its_field)
{
    AmountSource source(31337);
    for (int i = 0; i < 20000; ++i) {
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        // 3 and 20 have no common factor, so the amounts from the whole range meet all three modes
        // in turn.
        const PrecisionMode mode = kPrecisionModes[i % 3];
        ASSERT_GE(AmountField(value, mode).size(), 22u);
        ASSERT_GE(FormatTapeLine('+', value, mode).size(), 24u);
        // Widths from 0 to 299 go past the limit of 255, which the bound below takes into account.
        const int width = static_cast<int>(source.random()() % 300);
        const int decimals = static_cast<int>(source.random()() % 4);
        ASSERT_GE(FixedText(value, width, decimals).size(),
                  static_cast<std::size_t>(std::min(width, 255)));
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

// Separators are removed before the trimming shows its effect, so " , " ends up empty. Inner
// blanks stay, as in "1 2", which leaves ParseAmount to treat them as a fault. The NUL at both
// ends of the row with 7 is trimmed like other control characters.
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

TEST(AmountText, tape_lines_read_back_through_plain_amount_text)
{
    const Amount values[] = {1234.5L, -1234567.25L, 0.01L, 999999999999999999.0L, 1.5e20L};
    for (Amount value : values) {
        for (PrecisionMode mode : kPrecisionModes) {
            const std::string line = FormatTapeLine('+', value, mode);
            // Cuts off the mark but leaves the blank before it. PlainAmountText has to trim that
            // blank, because ParseAmount treats a trailing one as a fault and would drop the
            // decimal point.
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
    CommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                                 "nl_NL.UTF-8", "de_AT.UTF-8", "ru_RU.UTF-8"}) {
            // setlocale fails for a locale that is not installed, and localeconv describes the
            // current one, so the point can be checked only after the switch.
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                m_active = true;
                return;
            }
        }
        // A locale from the list may have been set and then rejected for its decimal point, so the
        // process goes back to "C".
        std::setlocale(LC_ALL, "C");
    }
    // The locale belongs to the whole process. Left in place, it would make the strtold and printf
    // references of other tests expect a comma.
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return m_active; }

private:
    bool m_active = false;
};

TEST(AmountText, ignores_a_locale_with_a_decimal_comma)
{
    // Lives until the test body ends, so the locale is restored on the early return of the skip as
    // well.
    const CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE.UTF-8 is wanted)";
    }
    // The expected texts are written out, because the strtold reference would itself follow the
    // comma locale here.
    EXPECT_EQ(AmountField(1234.5L, PrecisionMode::TwoDecimals), padded("1,234.50", 22));
    EXPECT_EQ(AmountField(-0.00001234L, PrecisionMode::Floating), padded("-1.234E-5", 22));
    EXPECT_EQ(FormatTapeLine('+', 1234.5L, PrecisionMode::Floating), "                1234.5 +");
    EXPECT_EQ(FixedText(1234.5L, 22, 2), "               1234.50");
    EXPECT_EQ(FixedText(2e36L, 20, 2), " 2.00000000000E+0036");
    EXPECT_TRUE(sameAmount(ParseAmount("1234.5"), 1234.5L));
    // The comma remains a fault even where the locale uses it as the decimal point, so the digits
    // before it give 1234.
    EXPECT_TRUE(sameAmount(ParseAmount("1234,5"), 1234.0L));
    EXPECT_TRUE(sameAmount(ParseAmount("1.5E-2"), 0.015L));
    EXPECT_TRUE(sameAmount(RoundToPrecision(2.675L, 2), 2.68L));
    EXPECT_EQ(PlainAmountText("              1,234.50 "), "1234.50");
}

} // namespace
} // namespace vornel
