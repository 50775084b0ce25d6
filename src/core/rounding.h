// The two ways RoundToPrecision rounds an amount to a number of decimals. The text way is the
// definition: the fixed-point text of the exact decimal reading, rounded half up on its digits and
// read back. The integer way works that reading out on 128-bit integers for magnitudes below 2^64
// and must give the same amount bit for bit, negative zero included.
#pragma once

#include "core/amount.h"

#include <optional>

namespace vornel {

// ParseAmount(FixedText(value, 20, decimals)), for any amount.
Amount roundedOnText(Amount value, int decimals);

// The same result for a finite magnitude below 2^64 (zero, subnormals and tiny values included);
// nothing for larger magnitudes, infinities, NaNs and encodings that are no valid number.
std::optional<Amount> roundedOnIntegers(Amount value, int decimals);

} // namespace vornel
