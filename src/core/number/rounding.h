// The three ways RoundToPrecision rounds an amount to a number of decimals. The text way is the
// definition: the fixed-point text of the exact decimal reading, rounded half up on its digits and
// read back. The integer way works that reading out on 128-bit integers for magnitudes below 2^64,
// and the scaled way takes the common tape result that lies well inside its rounding interval;
// both must give the same amount as the text way bit for bit, negative zero included.
#pragma once

#include "core/number/amount.h"

#include <cmath>
#include <optional>

namespace vornel {

// ParseAmount(FixedText(value, 20, decimals)), for any amount.
Amount roundedOnText(Amount value, int decimals);

// The same result for a finite magnitude below 2^64 (zero, subnormals and tiny values included);
// nothing for larger magnitudes, infinities, NaNs and encodings that are no valid number.
std::optional<Amount> roundedOnIntegers(Amount value, int decimals);

// The same result for a magnitude below 10^13 rounded to 0, 1 or 2 decimals when the value times
// 10^decimals lies within 0.4921875 (63/128) of a whole number; nothing otherwise (near a half, or
// beyond). Inline, so that a walk over a long tape keeps its running result in registers.
//
// Below 10^13 the reading of FixedText has at least 18 - 13 = 5 decimals, so it lies within
// 0.5 × 10^-5 of the value: within 0.0005 of the value in units of the last kept decimal. The
// product value × 10^decimals (below 10^15) is off by at most one unit of its last place, below
// 10^-4. So when the product lies within 0.4922 of the whole number n, the reading in those units
// lies within 0.4929 of n and its half-up rounding keeps |n|: the text is |n| / 10^decimals with
// the value's sign, which ParseAmount reads as that quotient correctly rounded, the one division
// here. The rounding of the product to a whole number may go either way: a wrong one is more than
// 0.5 away and refused.
inline std::optional<Amount> roundedOnScaledValue(Amount value, int decimals)
{
    // Each constant is exact in a float or a double, which loads faster than an 80-bit one.
    constexpr Amount kScaledBelow = 1e13L;
    constexpr Amount kScaledMargin = 0.4921875L; // 63/128
    constexpr float kScales[] = {1, 10, 100};
    if (decimals < 0 || decimals > 2 || !(std::fabs(value) < kScaledBelow))
        return std::nullopt;
    const Amount scale = kScales[decimals];
    const Amount scaled = value * scale;
    const Amount whole = std::rint(scaled);
    if (!(std::fabs(scaled - whole) < kScaledMargin))
        return std::nullopt;
    // The whole number keeps the value's sign, a zero's included.
    return whole / scale;
}

} // namespace vornel
