// The amount nearest to a decimal value. An integer of at most 19 digits scaled by at most 10^27
// takes one multiplication or division by an exact power of ten, which the hardware rounds
// correctly. Every other value is worked out on exact binary integers: the quotient of the digits
// (times a power of ten) by a power of ten is taken to 64 bits and rounded on its exact remainder.
#include "core/number/decimal_value.h"

#include "core/number/amount_bits.h"
#include "core/number/big_number.h"

#include <cstdint>
#include <limits>
#include <string>

namespace vornel {

namespace {

constexpr int kFastDigits = 19;
constexpr int kFastExponent = kExactPowerOfTen;

// Binary exponents of the extended format: the unit of the last place of the smallest subnormal,
// and the largest exponent of a finite value.
constexpr int kSmallestUnitExponent = -16445;
constexpr int kLargestExponent = kExponentBias;

// 0.d1d2... × 10^e with e above 4933 is at least 10^4933, beyond the largest amount (1.19 ×
// 10^4932); with e below -4951 it is below 10^-4952, less than half the smallest subnormal (3.6 ×
// 10^-4951).
constexpr long long kOverflowDecimalExponent = 4933;
constexpr long long kUnderflowDecimalExponent = -4951;

// Every amount and every halfway point between two neighbouring amounts has at most 11,515
// significant digits (the most has 2^65 × 5^16446 / 10^16446). Digits beyond the first
// kKeptDigits, which are never all zero, are replaced by a single "1": the value stays strictly
// between the same two such points and so rounds the same.
constexpr std::size_t kKeptDigits = 11600;

// A run of digits given in two pieces.
class DigitRun {
public:
    DigitRun(std::string_view leading, std::string_view trailing)
        : m_leading(leading), m_trailing(trailing)
    {
    }
    std::size_t size() const { return m_leading.size() + m_trailing.size(); }
    char operator[](std::size_t i) const
    {
        return i < m_leading.size() ? m_leading[i] : m_trailing[i - m_leading.size()];
    }

private:
    std::string_view m_leading;
    std::string_view m_trailing;
};

Amount signedZero(bool negative)
{
    return negative ? -Amount{0} : Amount{0};
}

Amount signedInfinity(bool negative)
{
    const Amount infinity = std::numeric_limits<Amount>::infinity();
    return negative ? -infinity : infinity;
}

// significand × 2^unitExponent, which must be an amount exactly: a significand of 2^63 or more
// (a normal value), or below 2^63 at the unit of the subnormals. Built from its bits so that no
// floating-point exception is raised.
Amount composeAmount(bool negative, std::uint64_t significand, long long unitExponent)
{
    if (significand == 0)
        return signedZero(negative);
    long long biased = 0;
    if (significand >> 63 != 0) {
        biased = unitExponent + 63 + kExponentBias;
        if (biased >= kInfinityExponent)
            return signedInfinity(negative);
    }
    return amountOf({negative, static_cast<int>(biased), significand});
}

// The nearest amount to digits × 10^exponent10, digits without leading or trailing zeros and at
// most kKeptDigits + 1 of them, 0.digits × 10^(size + exponent10) within the range of amounts.
Amount exactNearest(std::string_view digits, long long exponent10, bool negative)
{
    BigNumber numerator;
    for (std::size_t i = 0; i < digits.size(); i += 9) {
        std::uint32_t chunk = 0;
        std::uint32_t scale = 1;
        for (std::size_t j = i; j < digits.size() && j < i + 9; ++j) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[j] - '0');
            scale *= 10;
        }
        numerator.multiplyAdd(scale, chunk);
    }
    BigNumber denominator;
    denominator.multiplyAdd(1, 1);
    if (exponent10 >= 0)
        numerator.multiplyPowerOfTen(exponent10);
    else
        denominator.multiplyPowerOfTen(-exponent10);

    // The binary exponent e2 of the value: 2^e2 <= numerator / denominator < 2^(e2 + 1).
    const long long lengthDifference = numerator.bitLength() - denominator.bitLength();
    BigNumber scaledNumerator = numerator;
    BigNumber scaledDenominator = denominator;
    if (lengthDifference >= 0)
        scaledDenominator.shiftLeft(lengthDifference);
    else
        scaledNumerator.shiftLeft(-lengthDifference);
    const long long exponent2 =
        compare(scaledNumerator, scaledDenominator) >= 0 ? lengthDifference : lengthDifference - 1;
    if (exponent2 > kLargestExponent)
        return signedInfinity(negative);

    // Scale so that the quotient is the significand at the unit of its last place: 64 bits for a
    // normal value, fewer for a subnormal.
    long long unitExponent = exponent2 - 63;
    if (unitExponent < kSmallestUnitExponent)
        unitExponent = kSmallestUnitExponent;
    if (unitExponent >= 0)
        denominator.shiftLeft(unitExponent);
    else
        numerator.shiftLeft(-unitExponent);

    // Long division, one bit of the quotient at a time; the quotient is below 2^64.
    std::uint64_t quotient = 0;
    BigNumber shifted = denominator;
    shifted.shiftLeft(63);
    for (int bit = 63; bit >= 0; --bit) {
        if (compare(numerator, shifted) >= 0) {
            numerator.subtract(shifted);
            quotient |= std::uint64_t{1} << bit;
        }
        shifted.shiftRightOne();
    }

    // numerator now holds the remainder: compare it with half the divisor.
    bool up = false;
    if (!numerator.isZero()) {
        numerator.shiftLeft(1);
        const int half = compare(numerator, denominator);
        up = half > 0 || (half == 0 && (quotient & 1) != 0);
    }
    if (up) {
        ++quotient;
        if (quotient == 0) {
            quotient = std::uint64_t{1} << 63;
            ++unitExponent;
        }
    }
    return composeAmount(negative, quotient, unitExponent);
}

} // namespace

Amount scaledByPowerOfTen(std::uint64_t integer, int exponent10, bool negative)
{
    Amount value = static_cast<Amount>(integer);
    value = exponent10 >= 0 ? value * kAmountPowersOfTen[static_cast<std::size_t>(exponent10)]
                            : value / kAmountPowersOfTen[static_cast<std::size_t>(-exponent10)];
    return negative ? -value : value;
}

Amount nearestAmount(std::string_view leadingDigits, std::string_view trailingDigits,
                     long long exponent10, bool negative)
{
    const DigitRun run(leadingDigits, trailingDigits);
    std::size_t first = 0;
    std::size_t end = run.size();
    while (first < end && run[first] == '0')
        ++first;
    if (first == end)
        return signedZero(negative);
    while (run[end - 1] == '0')
        --end;
    exponent10 += static_cast<long long>(run.size() - end);
    const std::size_t count = end - first;

    const long long decimalExponent = static_cast<long long>(count) + exponent10;
    if (decimalExponent > kOverflowDecimalExponent)
        return signedInfinity(negative);
    if (decimalExponent < kUnderflowDecimalExponent)
        return signedZero(negative);

    if (count <= kFastDigits && exponent10 >= -kFastExponent && exponent10 <= kFastExponent) {
        std::uint64_t integer = 0;
        for (std::size_t i = first; i < end; ++i)
            integer = integer * 10 + static_cast<std::uint64_t>(run[i] - '0');
        return scaledByPowerOfTen(integer, static_cast<int>(exponent10), negative);
    }

    std::string digits;
    const std::size_t kept = count > kKeptDigits ? kKeptDigits : count;
    digits.reserve(kept + 1);
    for (std::size_t i = first; i < first + kept; ++i)
        digits.push_back(run[i]);
    if (kept < count) {
        digits.push_back('1');
        exponent10 += static_cast<long long>(count - kept) - 1;
    }
    return exactNearest(digits, exponent10, negative);
}

} // namespace vornel
