// The 80 bits of an amount as tests compare and build them: sign, exponent and significand,
// none of the padding of the type's storage.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/number/amount.h"
#include "core/number/amount_bits.h"

namespace vornel::testing {

inline bool sameBits(Amount a, Amount b)
{
    return std::memcmp(&a, &b, 10) == 0;
}

// The value of a sign, a biased exponent and a 64-bit significand (its integer bit included).
inline Amount fromBits(bool negative, int biased, std::uint64_t mantissa)
{
    return amountOf({negative, biased, mantissa});
}

} // namespace vornel::testing
