// The short way of reading an amount (at most 19 significant digits and 27 decimals, no exponent)
// against the general way and against the C library's correctly rounded reading, bit for bit:
// tape lines as every mode writes them, random digit texts with separators, blanks, signs and
// zeros in every place, and texts of a small alphabet that the short way must leave alone.
#include "core/number/amount.h"
#include "core/number/decimal_value.h"

#include <gtest/gtest.h>

#include "amount_bits.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace vornel {
namespace {

using namespace std::string_literals;

using testing::sameBits;

// The general way for a plain text of sign, digits and at most one point: nearestAmount of the
// digits before and after the point.
Amount generalReading(const std::string& plain)
{
    std::string_view text = plain;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view integer = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    return nearestAmount(integer, fraction, -static_cast<long long>(fraction.size()), negative);
}

// A random text the short way takes: blanks and separators around, a sign now and then, up to
// 19 significant digits (leading and trailing zeros besides) with "," between groups of three or
// anywhere, and 0 to 27 decimals.
std::string shortText(std::mt19937_64& random)
{
    std::string digits;
    const int leadingZeros = random() % 8 == 0 ? static_cast<int>(random() % 4) : 0;
    digits.append(static_cast<std::size_t>(leadingZeros), '0');
    const int significant = static_cast<int>(random() % 20);
    for (int i = 0; i < significant; ++i) {
        const char d = static_cast<char>('0' + random() % 10);
        digits.push_back(i == 0 && d == '0' ? '7' : d);
    }
    if (random() % 6 == 0)
        digits.append(static_cast<std::size_t>(random() % 5), '0');
    if (digits.empty())
        digits = "0";
    const int decimals = std::min(static_cast<int>(random() % (random() % 4 == 0 ? 28 : 4)),
                                  static_cast<int>(digits.size()) - (random() % 5 == 0 ? 0 : 1));
    const std::size_t integerLength = digits.size() - static_cast<std::size_t>(decimals);

    std::string text;
    const auto grouping = random() % 3;
    for (std::size_t i = 0; i < integerLength; ++i) {
        const std::size_t left = integerLength - i;
        if (i > 0 && ((grouping == 0 && left % 3 == 0) || (grouping == 1 && random() % 4 == 0)))
            text.push_back(',');
        text.push_back(digits[i]);
    }
    if (decimals > 0) {
        text.push_back('.');
        for (std::size_t i = integerLength; i < digits.size(); ++i) {
            if (grouping == 1 && random() % 5 == 0)
                text.push_back(',');
            text.push_back(digits[i]);
        }
    }
    switch (random() % 5) {
    case 0:
        text.insert(0, "-");
        break;
    case 1:
        text.insert(0, "+");
        break;
    default:
        break;
    }
    const char* const around[] = {"", " ", "          ", ",", "\t", " ,"};
    return around[random() % 6] + text + around[random() % 6];
}

TEST(ShortReading, equals_the_general_way_and_the_c_library_on_short_texts)
{
    std::mt19937_64 random(20240817);
    for (int i = 0; i < 3000000; ++i) {
        const std::string text = shortText(random);
        const Amount value = parsePlainAmount(text);
        const std::string plain = PlainAmountText(text);
        ASSERT_TRUE(sameBits(value, generalReading(plain))) << "'" << text << "'";
        ASSERT_TRUE(sameBits(value, std::strtold(plain.c_str(), nullptr))) << "'" << text << "'";
        ASSERT_TRUE(sameBits(ParseAmount(plain), value)) << "'" << plain << "'";
    }
}

TEST(ShortReading, reads_tape_lines_of_every_mode_as_the_c_library_does)
{
    std::mt19937_64 random(4);
    for (int i = 0; i < 300000; ++i) {
        // Cents up to 10^17 and results of arithmetic with many digits.
        const auto cents = static_cast<std::int64_t>(
            random() % (i % 2 == 0 ? 100000000ULL : 100000000000000000ULL));
        Amount value = static_cast<Amount>(cents) / 100 * (random() % 2 == 0 ? 1 : -1);
        if (i % 3 == 0)
            value /= static_cast<Amount>(random() % 1000 + 1);
        for (const PrecisionMode mode : kPrecisionModes) {
            std::string line = FormatTapeLine('+', value, mode);
            line.pop_back();
            const std::string plain = PlainAmountText(line);
            const Amount expected = std::strtold(plain.c_str(), nullptr);
            ASSERT_TRUE(sameBits(parsePlainAmount(line), expected)) << "'" << line << "'";
            ASSERT_TRUE(sameBits(ParseAmount(plain), expected)) << "'" << plain << "'";
        }
    }
}

// Texts that the short way must refuse or take exactly as the general way reads them once the
// separators are gone and the ends trimmed: a point with no digit after it ("5." reads as the
// failure value 5, sign dropped), a sign alone, signs and blanks inside, exponents, NULs.
TEST(ShortReading, reads_any_text_as_parse_amount_of_its_plain_text)
{
    const std::string alphabet = "0123456789.,+- Ee\tx"s + '\0';
    std::mt19937_64 random(99);
    for (int i = 0; i < 500000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int c = 0; c < length; ++c)
            text.push_back(alphabet[random() % alphabet.size()]);
        ASSERT_TRUE(sameBits(parsePlainAmount(text), ParseAmount(PlainAmountText(text))))
            << "'" << text << "'";
    }
    const std::string cases[] = {"5.",
                                 "-5.",
                                 "-",
                                 "+",
                                 "-,",
                                 ",-,5",
                                 "-,5",
                                 "5,.",
                                 "5.,",
                                 ".5",
                                 "-.5",
                                 ".",
                                 "-0",
                                 "-0.00",
                                 "1,2.3,4",
                                 "- 5",
                                 "5-",
                                 "1E3",
                                 "00000000000000000000001.5",
                                 "9999999999999999999",
                                 "10000000000000000000",
                                 "12345678901234567890",
                                 "0.000000000000000000000000001",
                                 "0.0000000000000000000000000001",
                                 "1.0000000000000000000000000000",
                                 "\0"s + "5"};
    for (const std::string& text : cases) {
        const Amount value = parsePlainAmount(text);
        EXPECT_TRUE(sameBits(value, ParseAmount(PlainAmountText(text)))) << "'" << text << "'";
    }
    EXPECT_TRUE(sameBits(parsePlainAmount("-5."), 5.0L));
    EXPECT_TRUE(sameBits(parsePlainAmount("-"), 0.0L));
    EXPECT_TRUE(sameBits(parsePlainAmount(" -0.00 "), -0.0L));
    EXPECT_TRUE(sameBits(parsePlainAmount("1,2.3,4"), 12.34L));
}

} // namespace
} // namespace vornel
