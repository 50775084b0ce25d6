// The bits of an 80-bit amount: the significand with its explicit integer bit, the sign and the
// biased binary exponent, taken apart and put together without any floating-point operation, so
// that no floating-point exception is raised on the way.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/number/amount.h"

namespace vornel {

// The bias of the binary exponent, and the biased exponent of the infinities and NaNs.
inline constexpr int kExponentBias = 16383;
inline constexpr int kInfinityExponent = 0x7fff;

struct AmountBits {
    bool negative = false;
    int biasedExponent = 0; // 0 for zero and the subnormals
    std::uint64_t significand = 0;
};

inline AmountBits bitsOf(Amount value)
{
    unsigned char bytes[sizeof(Amount)];
    std::memcpy(bytes, &value, sizeof(Amount));
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signExponent, bytes + 8, sizeof signExponent);
    return {(signExponent & 0x8000) != 0, signExponent & kInfinityExponent, significand};
}

inline Amount amountOf(const AmountBits& bits)
{
    unsigned char bytes[sizeof(Amount)] = {};
    const auto signExponent =
        static_cast<std::uint16_t>(bits.biasedExponent | (bits.negative ? 0x8000 : 0));
    std::memcpy(bytes, &bits.significand, sizeof bits.significand);
    std::memcpy(bytes + 8, &signExponent, sizeof signExponent);
    Amount value;
    std::memcpy(&value, bytes, sizeof(Amount));
    return value;
}

// The binary exponent of the significand's last place: a finite amount is significand × 2^this.
// The significand carries its integer bit, so a subnormal has the exponent of the smallest normal.
inline int unitExponentOf(const AmountBits& bits)
{
    return (bits.biasedExponent == 0 ? 1 : bits.biasedExponent) - kExponentBias - 63;
}

} // namespace vornel
