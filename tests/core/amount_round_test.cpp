// Tests of the rounding of an amount to the decimals of a precision mode.
#include "core/number/amount.h"

#include <gtest/gtest.h>

#include "amount_reference.h"

#include <limits>
#include <string>
#include <vector>

namespace vornel {
namespace {

using namespace std::string_literals;
using namespace vornel::testing;

// Checks that RoundToPrecision rounds the decimal reading of an amount and not its binary value:
// each row gives an amount, a number of decimals and the expected amount, and sameAmount compares
// the sign of a zero too.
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
    EXPECT_TRUE(sameAmount(rounded, c.rounded))
        << "got " << static_cast<double>(rounded) << " for " << static_cast<double>(c.value);
}

// 1.005 has no exact binary form and must still give 1.01. Small negatives become a negative zero,
// while infinity and NaN become a plain zero. At 1.23456789012345e37 the result keeps 12
// significant digits, although two decimals were asked for.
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

} // namespace
} // namespace vornel
