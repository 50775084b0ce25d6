// Exact decimal digits of an amount. The binary value M × 2^e is expanded without loss into an
// integer of base-10^9 limbs, M × 2^e for e >= 0 and M × 5^-e (with -e decimals) for e < 0, so that
// every digit of the reading, and the decision of its rounding, is the correct one. A small value
// (e far below 0) would need thousands of digits that are never looked at: it is scaled instead by
// a power of ten to an integer of about 45 digits, M × 5^s × 2^(s + e), whose cut-off bits only
// tell whether anything follows.
#include "core/number/decimal_digits.h"

#include "core/number/amount_bits.h"
#include "core/number/big_number.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vornel {

namespace {

constexpr std::uint64_t kLimbBase = 1000000000;
constexpr int kLimbDigits = 9;
// The longest expansion is that of the smallest subnormal, 2^-16445: 5^16445 has 11,495 digits.
// 1,300 limbs hold 11,700 digits.
constexpr int kMaxLimbs = 1300;
// 5^13 is the largest power of five whose product with a limb below 10^9 fits 64 bits with room
// for the carry.
constexpr std::uint64_t kPow5Step = 1220703125;
constexpr int kPow5StepExponent = 13;
constexpr int kShiftStep = 32;

// An unsigned integer in base 10^9, least significant limb first.
struct LimbNumber {
    std::uint32_t limb[kMaxLimbs];
    int size = 0;

    void multiply(std::uint64_t factor)
    {
        // limb × factor stays below 10^9 × 2^32, and the carry below 2^33: no overflow.
        std::uint64_t carry = 0;
        for (int i = 0; i < size; ++i) {
            const std::uint64_t t = limb[i] * factor + carry;
            limb[i] = static_cast<std::uint32_t>(t % kLimbBase);
            carry = t / kLimbBase;
        }
        while (carry != 0) {
            limb[size++] = static_cast<std::uint32_t>(carry % kLimbBase);
            carry /= kLimbBase;
        }
    }
};

void decompose(Amount value, std::uint64_t& mantissa, int& exponent2)
{
    const AmountBits bits = bitsOf(value);
    mantissa = bits.significand;
    exponent2 = unitExponentOf(bits);
}

// From here down the scaled reading is the faster one.
constexpr int kScaledBelowExponent = -200;
// Digits of the scaled integer: at least the capacity, whatever the error of the estimate.
constexpr int kScaledDigits = 45;

// The leading digits of M × 2^e for e below kScaledBelowExponent: floor(M × 2^e × 10^s) with s
// chosen for about 45 digits, and whether a remainder was cut off.
DecimalDigits scaledDigits(std::uint64_t mantissa, int exponent2)
{
    const int bits = 64 - std::countl_zero(mantissa);
    // 2^(bits - 1 + e) <= value, so this estimate of the decimal exponent is off by one at most.
    const long long estimate =
        static_cast<long long>(std::floor((bits - 1 + exponent2) * 0.30102999566398120)) + 1;
    const long long scale = kScaledDigits - estimate;
    BigNumber number;
    number.multiplyAdd(1, static_cast<std::uint32_t>(mantissa >> 32));
    number.shiftLeft(32);
    BigNumber low;
    low.multiplyAdd(1, static_cast<std::uint32_t>(mantissa));
    number.add(low);
    for (long long left = scale; left > 0; left -= kPow5StepExponent) {
        std::uint32_t factor = 1;
        for (long long i = 0; i < kPow5StepExponent && i < left; ++i)
            factor *= 5;
        number.multiplyAdd(factor, 0);
    }
    // scale + e is below 0 here: the power of two divides.
    bool truncated = number.shiftRight(-(scale + exponent2));

    char limbs[8][kLimbDigits];
    int limbCount = 0;
    while (!number.isZero()) {
        std::uint32_t limb = number.divide(static_cast<std::uint32_t>(kLimbBase));
        for (int i = kLimbDigits - 1; i >= 0; --i) {
            limbs[limbCount][i] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
        ++limbCount;
    }
    char text[8 * kLimbDigits];
    int length = 0;
    for (int l = limbCount - 1; l >= 0; --l) {
        for (int i = 0; i < kLimbDigits; ++i)
            if (length > 0 || limbs[l][i] != '0')
                text[length++] = limbs[l][i];
    }
    for (int i = DecimalDigits::kCapacity; i < length; ++i)
        truncated = truncated || text[i] != '0';
    DecimalDigits result;
    result.count = std::min(length, DecimalDigits::kCapacity);
    std::memcpy(result.digit, text, static_cast<std::size_t>(result.count));
    result.exponent = static_cast<int>(length - scale);
    result.truncated = truncated;
    if (!truncated)
        while (result.digit[result.count - 1] == '0')
            --result.count;
    return result;
}

} // namespace

DecimalDigits exactDecimalDigits(Amount value)
{
    DecimalDigits result;
    std::uint64_t mantissa = 0;
    int exponent2 = 0;
    decompose(value, mantissa, exponent2);
    if (mantissa == 0)
        return result;
    const int zeroBits = std::countr_zero(mantissa);
    mantissa >>= zeroBits;
    exponent2 += zeroBits;
    if (exponent2 < kScaledBelowExponent)
        return scaledDigits(mantissa, exponent2);

    LimbNumber number;
    for (std::uint64_t m = mantissa; m != 0; m /= kLimbBase)
        number.limb[number.size++] = static_cast<std::uint32_t>(m % kLimbBase);
    int decimals = 0;
    if (exponent2 >= 0) {
        for (int left = exponent2; left > 0; left -= kShiftStep)
            number.multiply(std::uint64_t{1} << (left < kShiftStep ? left : kShiftStep));
    } else {
        decimals = -exponent2;
        int left = decimals;
        for (; left >= kPow5StepExponent; left -= kPow5StepExponent)
            number.multiply(kPow5Step);
        std::uint64_t rest = 1;
        for (; left > 0; --left)
            rest *= 5;
        if (rest != 1)
            number.multiply(rest);
    }

    // The digits of the top limbs, up to the capacity plus the digits of one more limb.
    char text[DecimalDigits::kCapacity + 2 * kLimbDigits];
    int length = 0;
    int top = number.size - 1;
    length = static_cast<int>(std::to_chars(text, text + kLimbDigits, number.limb[top]).ptr - text);
    const int totalDigits = length + kLimbDigits * top;
    while (length < DecimalDigits::kCapacity && top > 0) {
        --top;
        std::uint32_t limb = number.limb[top];
        for (int i = kLimbDigits - 1; i >= 0; --i) {
            text[length + i] = static_cast<char>('0' + limb % 10);
            limb /= 10;
        }
        length += kLimbDigits;
    }
    bool truncated = false;
    for (int i = DecimalDigits::kCapacity; i < length; ++i)
        truncated = truncated || text[i] != '0';
    for (int i = top - 1; i >= 0 && !truncated; --i)
        truncated = number.limb[i] != 0;
    result.count = length < DecimalDigits::kCapacity ? length : DecimalDigits::kCapacity;
    std::memcpy(result.digit, text, static_cast<std::size_t>(result.count));
    result.exponent = totalDigits - decimals;
    result.truncated = truncated;
    if (!truncated)
        while (result.digit[result.count - 1] == '0')
            --result.count;
    return result;
}

namespace {

void setZero(DecimalDigits& digits)
{
    digits.count = 0;
    digits.exponent = 0;
    digits.truncated = false;
}

// Cuts the digits to `keep` (0 <= keep <= count) and goes up by one unit in the last kept place
// when asked; trailing zeros are dropped.
void cut(DecimalDigits& digits, int keep, bool up)
{
    digits.count = keep;
    digits.truncated = false;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits.digit[i] == '9')
            --i;
        if (i < 0) {
            digits.digit[0] = '1';
            digits.count = 1;
            ++digits.exponent;
            return;
        }
        ++digits.digit[i];
        digits.count = i + 1;
        return;
    }
    while (digits.count > 0 && digits.digit[digits.count - 1] == '0')
        --digits.count;
    if (digits.count == 0)
        setZero(digits);
}

// The cases of both roundings that look at no digit: zero stays zero, and a rounding place above
// the first digit (the magnitude is below a tenth of the rounding unit) makes the digits zero.
// True when the digits are rounded so.
bool roundedWithoutDigits(DecimalDigits& digits, int keep)
{
    if (digits.count == 0)
        return true;
    if (keep < 0) {
        setZero(digits);
        return true;
    }
    return false;
}

} // namespace

void roundToNearestEven(DecimalDigits& digits, int keep)
{
    if (roundedWithoutDigits(digits, keep))
        return;
    if (keep >= digits.count) {
        digits.truncated = false;
        return;
    }
    const char next = digits.digit[keep];
    bool restNonZero = digits.truncated;
    for (int i = keep + 1; i < digits.count && !restNonZero; ++i)
        restNonZero = digits.digit[i] != '0';
    const bool lastOdd = keep > 0 && (digits.digit[keep - 1] - '0') % 2 == 1;
    cut(digits, keep, next > '5' || (next == '5' && (restNonZero || lastOdd)));
}

void roundHalfUp(DecimalDigits& digits, int keep)
{
    if (roundedWithoutDigits(digits, keep) || keep >= digits.count)
        return;
    cut(digits, keep, digits.digit[keep] >= '5');
}

} // namespace vornel
