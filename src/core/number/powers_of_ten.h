// The powers of ten that the exact conversions multiply and divide by, as integers and as amounts.
#pragma once

#include <array>
#include <cstdint>

#include "core/number/amount.h"

namespace vornel {

// 10^19 is the largest power of ten below 2^64.
inline constexpr int kMaxIntegerPowerOfTen = 19;
// 10^27 is the largest power of ten that is an exact amount: 10^27 = 5^27 × 2^27 and 5^27 is
// below 2^64.
inline constexpr int kMaxExactAmountPowerOfTen = 27;

// 10^0 to 10^19.
inline constexpr std::array<std::uint64_t, kMaxIntegerPowerOfTen + 1> kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, kMaxIntegerPowerOfTen + 1> powers{};
    std::uint64_t p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

// 10^0 to 10^27 as amounts, every one exact.
inline constexpr std::array<Amount, kMaxExactAmountPowerOfTen + 1> kAmountPowersOfTen = [] {
    std::array<Amount, kMaxExactAmountPowerOfTen + 1> powers{};
    Amount p = 1;
    for (auto& power : powers) {
        power = p;
        p *= 10;
    }
    return powers;
}();

} // namespace vornel
