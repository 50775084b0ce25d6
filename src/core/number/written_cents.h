// The quick reading of the amounts the calculator writes in mode "2", inline: a load tries it on
// every line before any other reading.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vornel {

// Whether the `n` bytes from `p` are all blanks, looked at eight at a time, the last eight
// overlapping the others, so that a field of any width takes no byte-by-byte loop.
inline bool allBlanks(const char* p, std::size_t n)
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (n < 8) {
        for (; n > 0; --n, ++p)
            if (*p != ' ')
                return false;
        return true;
    }
    const char* last = p + n - 8;
    for (; p < last; p += 8)
        if (word(p) != kBlanks)
            return false;
    return word(last) == kBlanks;
}

// The cents of an amount as the calculator writes it in mode "2", read from its end eight
// digits at a time: blanks, an optional "-", one to seven digits, "." and two decimals, and at
// most one blank after them. False for any other text (read the general way then), and for a
// zero with "-", which reads as a negative zero. Little-endian machines only.
inline bool writtenCents(const char* begin, const char* end, std::int64_t& cents)
{
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        if (end != begin && end[-1] == ' ')
            --end;
        // Eight bytes before the point, and the point and two decimals.
        if (end - begin < 11 || end[-3] != '.')
            return false;
        const unsigned d1 = static_cast<unsigned char>(end[-2]) - '0';
        const unsigned d2 = static_cast<unsigned char>(end[-1]) - '0';
        if (d1 > 9 || d2 > 9)
            return false;
        const char* point = end - 3;
        std::uint64_t word;
        std::memcpy(&word, point - 8, sizeof word);
        // The bytes as digit values; a byte that is no digit gets its high bit in `other`.
        const std::uint64_t x = word ^ 0x3030303030303030;
        const std::uint64_t other =
            (((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080;
        // The digits run back from the point: the highest bytes.
        const int digits = other == 0 ? 8 : std::countl_zero(other) / 8;
        if (digits == 0 || digits == 8)
            return false;
        // Below the digits in the word: blanks, the one next to the digits perhaps "-"; and
        // before the word only blanks. Told apart without a loop or a branch on the digits.
        const std::uint64_t restMask = ~std::uint64_t{0} >> (8 * digits);
        const std::uint64_t blanks = 0x2020202020202020 & restMask;
        const std::uint64_t minusNextToDigits =
            blanks ^ (std::uint64_t{' ' ^ '-'} << (8 * (7 - digits)));
        const std::uint64_t rest = word & restMask;
        const bool negative = rest == minusNextToDigits;
        if (!(negative || rest == blanks) ||
            !allBlanks(begin, static_cast<std::size_t>(point - 8 - begin)))
            return false;
        std::uint64_t v = x & ~restMask;
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000ff000000ff) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000ff000000ff) * (1 + (10000ULL << 32)))) >>
            32;
        const auto value = static_cast<std::int64_t>(v * 100 + d1 * 10 + d2);
        if (negative && value == 0)
            return false;
        cents = negative ? -value : value;
        return true;
    }
}

} // namespace vornel
