// RoundToPrecision's integer and scaled ways against its text way: bit for bit the same amount,
// sign of zero included, over a fixed random set of amounts below 2^64 (the range of the integer
// way) with the edges of the scaled way, and the text way alone outside them.
#include "core/number/amount.h"
#include "core/number/rounding.h"

#include <gtest/gtest.h>

#include "amount_bits.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vornel {
namespace {

using testing::fromBits;
using testing::sameBits;

// The value and up to `ulps` neighbours on either side.
void addNeighbours(std::vector<Amount>& values, Amount value, int ulps)
{
    values.push_back(value);
    Amount up = value;
    Amount down = value;
    for (int i = 0; i < ulps; ++i) {
        up = std::nextafter(up, std::numeric_limits<Amount>::infinity());
        down = std::nextafter(down, -std::numeric_limits<Amount>::infinity());
        values.push_back(up);
        values.push_back(down);
    }
}

// Amounts below 2^64 of every kind that decides a rounding: random bit patterns over the whole
// range, neighbours of cent and unit halves and of texts like 2.675, results of arithmetic on
// two-decimal amounts, the ends of the 18- and 19-digit readings, integers near 2^63 and 2^64,
// zeros, tiny and subnormal values.
std::vector<Amount> amountsBelow2To64()
{
    std::mt19937_64 random(20240611);
    std::vector<Amount> values;
    values.reserve(2100000);
    const auto sign = [&] { return (random() & 1) != 0; };

    // Random significands from 2^-70 up to just below 2^64.
    for (int i = 0; i < 600000; ++i) {
        const int biased = 16383 - 70 + static_cast<int>(random() % 134);
        values.push_back(fromBits(sign(), biased, random() | (std::uint64_t{1} << 63)));
    }
    // k/200 and k/2 (the halves of cents and of units) and a few units of the last place around.
    for (int i = 0; i < 120000; ++i) {
        const auto k = static_cast<Amount>(random() % 2000000000);
        const Amount half = (i % 4 == 0 ? k / 2 : k / 200) * (sign() ? -1 : 1);
        addNeighbours(values, half, 2);
    }
    // Decimal texts ending in a 5 one place beyond the cents or the units: 2.675, -12.5.
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t whole = random() % (i % 3 == 0 ? 1000000000000ULL : 100000ULL);
        std::string text = (sign() ? "-" : "") + std::to_string(whole);
        if (i % 5 != 0)
            text += "." + std::to_string(random() % 10) + std::to_string(random() % 10);
        text += i % 5 == 0 ? ".5" : "5";
        addNeighbours(values, std::strtold(text.c_str(), nullptr), 1);
    }
    // Sums, differences, products and quotients of two-decimal amounts, as a tape computes them.
    for (int i = 0; i < 200000; ++i) {
        const Amount a = static_cast<Amount>(random() % 100000000) / 100;
        const Amount b = static_cast<Amount>(random() % 1000000 + 1) / 100 * (sign() ? -1 : 1);
        values.push_back(a + b);
        values.push_back(a - b);
        values.push_back(a * b);
        values.push_back(a / b);
    }
    // Where the reading changes its number of places: powers of ten and 16 × 10^n, and the
    // integers near 2^63 and 2^64.
    for (int n = -18; n <= 19; ++n) {
        const Amount p = std::strtold(("1e" + std::to_string(n)).c_str(), nullptr);
        addNeighbours(values, p, 40);
        addNeighbours(values, 1.6L * p, 40);
        addNeighbours(values, -p, 5);
    }
    for (int i = 1; i <= 20000; ++i) {
        values.push_back(fromBits(sign(), 16383 + 63, ~std::uint64_t{0} - random() % 100000));
        values.push_back(
            fromBits(sign(), 16383 + 63, (std::uint64_t{1} << 63) + random() % 100000));
        values.push_back(fromBits(sign(), 16383 + 62, ~std::uint64_t{0} - random() % 100000));
    }
    // Zeros, tiny values down to the subnormals.
    values.push_back(0.0L);
    values.push_back(-0.0L);
    for (int i = 0; i < 20000; ++i) {
        const int biased = static_cast<int>(random() % (16383 - 50));
        const std::uint64_t mantissa = random() | (biased == 0 ? 0 : std::uint64_t{1} << 63);
        values.push_back(fromBits(sign(), biased, mantissa));
        values.push_back(std::ldexp(static_cast<Amount>(random() % 1000 + 1), -60 - i % 10));
    }
    return values;
}

TEST(RoundToPrecision, integer_way_equals_the_text_way_bit_for_bit)
{
    const std::vector<Amount> values = amountsBelow2To64();
    ASSERT_GE(values.size(), 2000000U);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every value for the decimals in use, a sample for the others.
        std::vector<int> decimals{0, 2};
        if (i % 16 == 0)
            decimals.insert(decimals.end(), {1, 3, 5, 9, 16, 17, 18, 25, -1});
        for (const int d : decimals) {
            const Amount v = values[i];
            const std::optional<Amount> fast = roundedOnIntegers(v, d);
            ASSERT_TRUE(fast.has_value()) << "no result for " << static_cast<double>(v);
            const Amount exact = roundedOnText(v, d);
            ASSERT_TRUE(sameBits(*fast, exact))
                << "value " << FixedText(v, 40, 25) << " decimals " << d << ": got "
                << FixedText(*fast, 40, 20) << ", text way " << FixedText(exact, 40, 20);
        }
    }
}

TEST(RoundToPrecision, scaled_way_equals_the_text_way_bit_for_bit)
{
    std::vector<Amount> values = amountsBelow2To64();
    // Tape results near the edges of the scaled way: 10^13 and the halves of cents and units at
    // and just inside the margin, from both sides.
    addNeighbours(values, 1e13L, 40);
    addNeighbours(values, -1e13L, 40);
    std::mt19937_64 random(31);
    for (int i = 0; i < 200000; ++i) {
        const auto cents = static_cast<Amount>(random() % 1000000000000000ULL);
        for (const Amount offset : {0.4921875L, 0.4921874L, 0.4922L, 0.49L, 0.5L, 0.51L}) {
            values.push_back((cents + offset) / 100);
            values.push_back(-(cents - offset) / 100);
            values.push_back((cents / 100 + offset) / 100 * 100);
        }
    }
    for (const Amount v : values) {
        for (const int d : {0, 1, 2, 3, -1}) {
            const std::optional<Amount> scaled = roundedOnScaledValue(v, d);
            if (!scaled)
                continue;
            const Amount exact = roundedOnText(v, d);
            ASSERT_TRUE(sameBits(*scaled, exact))
                << "value " << FixedText(v, 40, 25) << " decimals " << d << ": got "
                << FixedText(*scaled, 40, 20) << ", text way " << FixedText(exact, 40, 20);
        }
    }
}

TEST(RoundToPrecision, scaled_way_takes_tape_results_and_refuses_halves)
{
    // Sums and differences of cents, the most common result on a tape.
    for (const Amount v : {1234.56L + 0.01L, 0.1L + 0.2L, 1e9L / 3, -9999.99L - 0.01L, 0.0L, -0.0L,
                           -0.004L, 123456789012.34L}) {
        const std::optional<Amount> scaled = roundedOnScaledValue(v, 2);
        ASSERT_TRUE(scaled.has_value()) << FixedText(v, 30, 20);
        EXPECT_TRUE(sameBits(*scaled, roundedOnText(v, 2))) << FixedText(v, 30, 20);
    }
    // Values at a half of the last kept decimal, 10^13 and beyond, and what is no number.
    for (const Amount v :
         {2.675L, 0.125L, -0.005L, 12.5L, 1e13L, -2e13L, 1e300L,
          std::numeric_limits<Amount>::infinity(), std::numeric_limits<Amount>::quiet_NaN()}) {
        EXPECT_FALSE(roundedOnScaledValue(v, v == 12.5L ? 0 : 2).has_value())
            << FixedText(v, 30, 20);
    }
    EXPECT_FALSE(roundedOnScaledValue(1.5L, 3).has_value());
    EXPECT_FALSE(roundedOnScaledValue(1.5L, -1).has_value());
}

TEST(RoundToPrecision, integer_way_refuses_what_lies_beyond_its_range)
{
    const Amount beyond[] = {0x1p64L, -0x1p64L, 1e30L, 2e36L, std::numeric_limits<Amount>::max(),
                             std::numeric_limits<Amount>::infinity(),
                             -std::numeric_limits<Amount>::infinity(),
                             std::numeric_limits<Amount>::quiet_NaN(),
                             // An exponent without the integer bit is no valid number.
                             fromBits(false, 16383, 0x4000000000000000ULL)};
    for (const Amount v : beyond) {
        EXPECT_FALSE(roundedOnIntegers(v, 2).has_value()) << FixedText(v, 20, 2);
        EXPECT_TRUE(sameBits(RoundToPrecision(v, 2), roundedOnText(v, 2)));
    }
}

TEST(RoundToPrecision, keeps_the_sign_of_a_negative_value_that_rounds_to_zero)
{
    for (const Amount v : {-0.004L, -0.0L, -1e-30L, -0x1p-16445L}) {
        const Amount rounded = RoundToPrecision(v, 2);
        EXPECT_EQ(rounded, 0.0L);
        EXPECT_TRUE(std::signbit(rounded)) << static_cast<double>(v);
    }
}

} // namespace
} // namespace vornel
