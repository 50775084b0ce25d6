// Tests of the plain fixed-point text and of the decimal reading it is made from: known cases in a
// table, random amounts against glibc's exact printf and a rounding done on the text.
#include "core/number/amount.h"
#include "core/number/decimal_digits.h"

#include <gtest/gtest.h>

#include "amount_reference.h"

#include <limits>
#include <string>
#include <vector>

namespace vornel {
namespace {

using namespace std::string_literals;
using namespace vornel::testing;

// Rows of FixedCase drive FixedText through a parameterized test, and random amounts drive both
// FixedText and the decimal reading it is made from. The reading, made by exactDecimalDigits and
// cut by roundToNearestEven, rounds ties to even, while the plain fixed text rounds that reading
// half up, so the two are held against different references. Fixed seeds make a failing amount
// come back on the next run.
struct FixedCase {
    Amount value;
    int width;
    int decimals;
    const char* text;
};
// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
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

// The width is a minimum: 1e30 at width 20 still takes 34 characters. In the scientific rows the
// width sets the number of decimals instead, as the width minus 9 held within 1 to 17: width 20
// gives 11, width 4 gives 1, and width 30 gives 17 with blanks in front.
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
    EXPECT_EQ(FixedText(1.5L, 1000, 1), padded("1.5", 255));
    EXPECT_EQ(FixedText(1.5L, -3, 1), "1.5");
}

TEST(DecimalReading, equals_the_correctly_rounded_18_digits_of_glibc)
{
    AmountSource source(12345);
    for (int i = 0; i < 30000; ++i) {
        const Amount value = i % 20 == 0 ? source.anyFinite() : source.typical();
        // typical() can return zero, which has no leading digit to compare.
        if (value == 0)
            continue;
        DecimalDigits digits = exactDecimalDigits(value);
        roundToNearestEven(digits, 18);
        const auto [expected, exponent] = referenceReading(value, 18);
        std::string shown(digits.digit, static_cast<std::size_t>(digits.count));
        // The digits come without trailing zeros, so 2.5 arrives as "25" and is filled up to the
        // 18 digits that printf writes.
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
    // Cut after "12", the rest of 0.125 is exactly a half and the even 2 stays, while 0.375 goes
    // up to "38". With no digit kept, 0.5 becomes nothing and 0.75 becomes 1, which is 0.1 × 10^1.
    // A carry out of the top digit raises the exponent: 9.5 becomes 10, digit "1" with exponent 2.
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

TEST(FixedText, equals_the_exact_reading_rounded_half_up)
{
    AmountSource source(4242);
    for (int i = 0; i < 20000; ++i) {
        Amount value = source.typical();
        if (i % 5 == 0)
            value = std::ldexp(source.typical(), static_cast<int>(source.random()() % 100));
        // 2^120 is about 1.33e36. The table shows 2e36 in the scientific form, and the reference
        // below builds plain text only.
        if (std::fabs(value) >= 0x1p120L)
            continue;
        const Amount magnitude = std::fabs(value);
        // The reading: 17 decimals below 10; otherwise 18 significant digits, 19 when the
        // leading digits are 10 to 15.
        char buffer[200];
        if (magnitude < 10) {
            std::snprintf(buffer, sizeof buffer, "%.17Lf", magnitude);
        } else {
            std::snprintf(buffer, sizeof buffer, "%.17Le", magnitude);
            // The format puts the first digit at index 0 and the second at index 2, behind the
            // point: 12.3 prints as 1.23..., so it is read to 19 digits.
            const bool wide = buffer[0] == '1' && buffer[2] <= '5';
            const auto [digits, exponent] = referenceReading(magnitude, wide ? 19 : 18);
            std::string fixed = digits;
            // 1e20 has exponent 21 but only 19 digits, so two zeros complete the integer and no
            // point is written; roundedHalfUp takes a text without one.
            if (static_cast<int>(fixed.size()) < exponent)
                fixed.append(static_cast<std::size_t>(exponent) - fixed.size(), '0');
            else
                fixed.insert(static_cast<std::size_t>(exponent), ".");
            std::snprintf(buffer, sizeof buffer, "%s", fixed.c_str());
        }
        for (int decimals : {0, 2}) {
            const std::string expected =
                (std::signbit(value) ? "-" : "") + roundedHalfUp(buffer, decimals);
            ASSERT_EQ(FixedText(value, 0, decimals), expected) << buffer;
        }
    }
}

} // namespace
} // namespace vornel
