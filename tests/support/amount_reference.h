// What the amount tests share: padding, the comparison of amounts by value and sign, glibc's
// exact conversions under the "C" locale as an independent reference, random amounts (fixed
// seeds), and the text forms the references read.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

#include "amount_bits.h"
#include "core/number/amount.h"

namespace vornel::testing {

inline std::string padded(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Same value and same sign: a negative zero is not a zero here.
inline bool sameAmount(Amount a, Amount b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// glibc's strtold, correctly rounded; the tests run under the "C" locale.
inline Amount referenceValue(const std::string& text)
{
    return std::strtold(text.c_str(), nullptr);
}

// The reading of `value` to `digits` significant digits by glibc's exact printf: digits and the
// exponent E of 0.d1d2... × 10^E.
inline std::pair<std::string, int> referenceReading(Amount value, int digits)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", digits - 1, std::fabs(value));
    std::string text(buffer);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    mantissa.erase(1, 1); // the point
    return {mantissa, std::atoi(text.c_str() + e + 1) + 1};
}

// Random amounts: the whole range of the format (normal and subnormal), and amounts as they
// stand on a tape (cents, whole numbers, results of divisions).
class AmountSource {
public:
    explicit AmountSource(unsigned seed) : m_random(seed) {}

    Amount anyFinite()
    {
        std::uint64_t mantissa = m_random();
        std::uint16_t exponent = static_cast<std::uint16_t>(m_random() % 0x7fff);
        if (exponent != 0)
            mantissa |= std::uint64_t{1} << 63;
        else
            mantissa &= ~(std::uint64_t{1} << 63);
        if (m_random() % 2 != 0)
            exponent |= 0x8000;
        return vornel::testing::fromBits((exponent & 0x8000) != 0, exponent & 0x7fff, mantissa);
    }

    Amount typical()
    {
        const Amount sign = m_random() % 2 != 0 ? -1 : 1;
        switch (m_random() % 4) {
        case 0:
            return sign * static_cast<Amount>(m_random() % 100000000) / 100;
        case 1:
            return sign * static_cast<Amount>(m_random() % 1000000000000ULL);
        case 2:
            return sign * static_cast<Amount>(m_random() % 1000000) /
                   static_cast<Amount>(m_random() % 997 + 1);
        default: {
            const int scale = static_cast<int>(m_random() % 60) - 30;
            return sign * std::ldexp(static_cast<Amount>(m_random()) / 0x1p64L, scale * 3);
        }
        }
    }

    std::mt19937_64& random() { return m_random; }

private:
    std::mt19937_64 m_random;
};

// Each table prints its cases by their values, which also names them in the test list.
inline std::string valueText(Amount v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.21Lg", v);
    return buf;
}

// The text without its thousands separators, a plain decimal for the reference parser.
inline std::string withoutSeparators(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != ',' && c != ' ')
            plain.push_back(c);
    return plain;
}

// `text` (a plain decimal, digits and one point) rounded half up at `decimals` decimals, done on
// the text independently of the library.
inline std::string roundedHalfUp(std::string text, int decimals)
{
    const auto point = text.find('.');
    std::string integer = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    fraction.resize(static_cast<std::size_t>(decimals) + 1, '0');
    std::string kept = integer + fraction.substr(0, static_cast<std::size_t>(decimals));
    if (fraction[static_cast<std::size_t>(decimals)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(0, "1");
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    const std::size_t integerLength = kept.size() - static_cast<std::size_t>(decimals);
    std::string result = kept.substr(0, integerLength);
    result.erase(0, std::min(result.find_first_not_of('0'), result.size() - 1));
    if (decimals > 0)
        result += "." + kept.substr(integerLength);
    return result;
}

} // namespace vornel::testing
