// Rounding of an amount to a number of decimals: the text way, which defines it, and the way on
// integers for magnitudes below 2^64. The amount
// is M × 2^-k with a 64-bit significand M. The reading of FixedText is the magnitude at P decimals
// (P = 17 below 10, else 18 or 19 significant digits) rounded to the nearest, ties to even: M ×
// 10^P stays below 2^121, so one 128-bit product gives that reading's integer and, in its low k
// bits, exactly where the rest lies against a half. The half-up rounding to the asked decimals is
// then done on that integer, and the result is one correctly rounded division by an exact power of
// ten, as ParseAmount reads the text.
#include "core/number/rounding.h"

#include <cstdint>

#include "core/number/amount_bits.h"
#include "core/number/powers_of_ten.h"

namespace vornel {

namespace {

// GCC and Clang both have the 128-bit integer; __extension__ tells -Wpedantic so.
__extension__ typedef unsigned __int128 Wide;

constexpr int kReadingPlacesBelowTen = 17;
static_assert(kReadingPlacesBelowTen <= kMaxExactAmountPowerOfTen);

int decimalLength(std::uint64_t n)
{
    int length = 1;
    while (length <= kMaxIntegerPowerOfTen &&
           n >= kIntegerPowersOfTen[static_cast<std::size_t>(length)]) {
        ++length;
    }
    return length;
}

} // namespace

std::optional<Amount> roundedOnIntegers(Amount value, int decimals)
{
    const AmountBits bits = bitsOf(value);
    const std::uint64_t mantissa = bits.significand;
    const bool negative = bits.negative;
    const int biased = bits.biasedExponent;
    // Infinities and NaNs; and a normal exponent without the integer bit, which the hardware
    // refuses as an operand.
    if (biased == kInfinityExponent || (biased != 0 && (mantissa >> 63) == 0))
        return std::nullopt;
    const int exponent2 = unitExponentOf(bits);
    if (exponent2 > 0)
        return std::nullopt;
    const int k = -exponent2;
    decimals = decimals < 0 ? 0 : decimals;
    // Below 2^-64 the magnitude is under a tenth of the reading's last place: the reading is zero.
    if (mantissa == 0 || k >= 128)
        return negative ? -Amount{0} : Amount{0};
    const std::uint64_t integer = k >= 64 ? 0 : mantissa >> k;

    // Places of the reading after the decimal point; negative when it ends above the units. The
    // reading has 19 significant digits when the magnitude's leading digits are 10 to 15.
    int places = kReadingPlacesBelowTen;
    if (integer >= 10) {
        const int length = decimalLength(integer);
        const bool wide = integer < 16 * kIntegerPowersOfTen[static_cast<std::size_t>(length - 2)];
        places = (wide ? 19 : 18) - length;
    }

    std::uint64_t reading = 0;
    // Where the rest beyond the reading lies against half of its last place.
    int rest = 0;
    if (places >= 0) {
        const Wide product = Wide{mantissa} * kIntegerPowersOfTen[static_cast<std::size_t>(places)];
        reading = static_cast<std::uint64_t>(product >> k);
        if (k > 0) {
            const Wide remainder = product & ((Wide{1} << k) - 1);
            const Wide half = Wide{1} << (k - 1);
            rest = remainder < half ? -1 : remainder > half ? 1 : 0;
        } else {
            rest = -1;
        }
    } else {
        // Only from 10^18 up, where k is at most 3.
        const std::uint64_t unit = kIntegerPowersOfTen[static_cast<std::size_t>(-places)];
        const std::uint64_t remainder = integer % unit;
        const bool fraction = (mantissa & ((std::uint64_t{1} << k) - 1)) != 0;
        reading = integer / unit;
        rest = remainder < unit / 2 ? -1 : remainder > unit / 2 ? 1 : (fraction ? 1 : 0);
    }
    if (rest > 0 || (rest == 0 && (reading & 1) != 0))
        ++reading;

    Amount magnitude = 0;
    if (places <= decimals) {
        // The text ends in zeros after the reading: its value is the reading itself.
        if (places <= 0) {
            const Wide whole =
                Wide{reading} * kIntegerPowersOfTen[static_cast<std::size_t>(-places)];
            if ((whole >> 64) != 0)
                return std::nullopt;
            magnitude = static_cast<Amount>(static_cast<std::uint64_t>(whole));
        } else {
            magnitude =
                static_cast<Amount>(reading) / kAmountPowersOfTen[static_cast<std::size_t>(places)];
        }
    } else {
        // Half up: the first dropped digit is 5 or more exactly when the dropped part is at least
        // half of the unit.
        const std::uint64_t unit = kIntegerPowersOfTen[static_cast<std::size_t>(places - decimals)];
        const std::uint64_t kept = (reading + unit / 2) / unit;
        magnitude =
            static_cast<Amount>(kept) / kAmountPowersOfTen[static_cast<std::size_t>(decimals)];
    }
    return negative ? -magnitude : magnitude;
}

Amount roundedOnText(Amount value, int decimals)
{
    return ParseAmount(FixedText(value, 20, decimals));
}

} // namespace vornel
