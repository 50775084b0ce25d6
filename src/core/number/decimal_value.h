// The amount nearest to a decimal value given as digits and a power of ten.
#pragma once

#include "core/number/amount.h"
#include "core/number/powers_of_ten.h"

#include <cstdint>
#include <string_view>

namespace vornel {

// The amount nearest to (leading digits then trailing digits, read as one integer) × 10^exponent10,
// negative when asked; ties go to the even significand. The digits are "0" to "9" only, of any
// number, and either run may be empty (zero). A value beyond the largest amount gives an infinity,
// one below the smallest subnormal the correctly rounded subnormal or zero, each of the given sign.
Amount nearestAmount(std::string_view leadingDigits, std::string_view trailingDigits,
                     long long exponent10, bool negative);

// The largest power of ten that scaledByPowerOfTen takes, either way.
inline constexpr int kExactPowerOfTen = kMaxExactAmountPowerOfTen;

// The amount nearest to integer × 10^exponent10 for |exponent10| <= kExactPowerOfTen, negative
// when asked. Both operands of the one multiplication or division are exact amounts, so the
// hardware's rounding of it is the correct one; nearestAmount takes this way for at most 19
// significant digits.
Amount scaledByPowerOfTen(std::uint64_t integer, int exponent10, bool negative);

} // namespace vornel
