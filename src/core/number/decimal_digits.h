// Exact decimal digits of an amount, and the two roundings that are done on digit text: to the
// nearest with ties to even (the correctly rounded reading of the binary value) and half up (the
// rounding of the shown text, decided on the digits and never on the binary value).
#pragma once

#include "core/number/amount.h"

namespace vornel {

// A magnitude as decimal digits: 0.d1 d2 ... dn × 10^exponent with d1 not zero; no digits is zero
// (and then the exponent is 0). Every place beyond the digits held is "0", unless `truncated`.
struct DecimalDigits {
    // Enough for any reading (at most 19 digits) with the digits that decide its rounding.
    static constexpr int kCapacity = 40;
    char digit[kCapacity] = {};
    int count = 0;
    int exponent = 0;
    // Non-zero digits follow the ones held: the magnitude lies strictly above them.
    bool truncated = false;
};

// The leading digits of the magnitude of a finite amount, exactly as they stand in its decimal
// expansion (no digit is rounded). Zero gives no digits.
DecimalDigits exactDecimalDigits(Amount value);

// Keeps the first `keep` digits, rounded to the nearest and ties to even; a carry into a new
// leading digit makes the digits "1" and the exponent one larger. `keep` may be 0 or negative (the
// rounding place lies above the first digit) and must stay below kCapacity. Trailing zeros are
// dropped and the result is never truncated.
void roundToNearestEven(DecimalDigits& digits, int keep);

// Keeps the first `keep` digits, going up by one unit in the last kept place when the first dropped
// digit is 5 or more. Meant for digits that are not truncated, such as a reading.
void roundHalfUp(DecimalDigits& digits, int keep);

} // namespace vornel
