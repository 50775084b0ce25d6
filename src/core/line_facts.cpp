// The record of a tape line's facts, made when the line is written or loaded.
#include "core/line_facts.h"

#include <bit>

namespace vornel::facts {

namespace {

// The first byte from `p` on that is no blank, looked for eight bytes at a time; `end` when
// there is none.
inline const char* pastBlanks(const char* p, const char* end)
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020;
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (const std::uint64_t other = word ^ kBlanks)
                return p + std::countr_zero(other) / 8;
            p += 8;
        }
    }
    while (p != end && *p == ' ')
        ++p;
    return p;
}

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
// most one blank after them. False for any other text (plainCents reads it then), and for a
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
        std::uint64_t v = x & (~std::uint64_t{0} << (8 * (8 - digits)));
        v = v * 10 + (v >> 8);
        v = (((v & 0x000000ff000000ff) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000ff000000ff) * (1 + (10000ULL << 32)))) >>
            32;
        // At least one byte stands before the digits: the eight bytes looked at lie in the text.
        const char* first = point - digits;
        const bool negative = first[-1] == '-';
        if (negative)
            --first;
        if (!allBlanks(begin, static_cast<std::size_t>(first - begin)))
            return false;
        const auto value = static_cast<std::int64_t>(v * 100 + d1 * 10 + d2);
        if (negative && value == 0)
            return false;
        cents = negative ? -value : value;
        return true;
    }
}

// The cents of the common amount text, read without building a number first: after the blanks
// and separators at both ends, an optional sign, at most 15 integer digits with separators among
// them, and optionally "." with one or two decimals. Such a text reads as the amount nearest to
// cents / 100, which is that quotient correctly rounded. Nothing for any other text, and for a
// zero with "-", which reads as a negative zero.
bool plainCents(std::string_view text, std::int64_t& cents)
{
    if (writtenCents(text.data(), text.data() + text.size(), cents))
        return true;
    auto trimmed = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
    const char* p = text.data();
    const char* end = p + text.size();
    // A tape line's amount is right-aligned in a field of blanks.
    p = pastBlanks(p, end);
    while (p != end && trimmed(*p))
        ++p;
    while (end != p && trimmed(end[-1]))
        --end;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    int digits = 0;
    for (; p != end && *p != '.'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (++digits > 15)
                return false;
            value = value * 10 + (*p - '0');
        } else if (*p != ',' || digits == 0) {
            return false;
        }
    }
    if (digits == 0)
        return false;
    int decimals = 0;
    if (p != end) {
        for (++p; p != end; ++p) {
            if (*p < '0' || *p > '9' || ++decimals > 2)
                return false;
            value = value * 10 + (*p - '0');
        }
        if (decimals == 0)
            return false;
    }
    for (; decimals < 2; ++decimals)
        value *= 10;
    if (negative && value == 0)
        return false;
    cents = negative ? -value : value;
    return true;
}

} // namespace

std::size_t writeRecord(char* out, std::string_view line)
{
    if (line.empty()) {
        out[0] = static_cast<char>(Empty);
        return 1;
    }
    // The rules are 24 characters and start with their own character.
    if (line.size() == kTotalRule.size() && (line[0] == '*' || line[0] == '-')) {
        if (isTotalRule(line)) {
            out[0] = static_cast<char>(TotalRule);
            return 1;
        }
        if (isSubtotalRule(line)) {
            out[0] = static_cast<char>(SubtotalRule);
            return 1;
        }
    }
    if (line.size() > kLongLine) {
        out[0] = static_cast<char>(Text);
        return 1;
    }
    const std::string_view text = amountText(line);
    const auto op =
        static_cast<unsigned char>((isBareZero(text) ? Plus : nextOpFor(lineMark(line))) << 4);
    std::int64_t cents = 0;
    if (!plainCents(text, cents)) {
        // The 80-bit amount is made only here: even storing its zero costs the common line
        // more than all the rest of its reading.
        const Amount value = parsePlainAmount(text);
        if (!exactCents(value, cents)) {
            out[0] = static_cast<char>(op | Value);
            std::memcpy(out + 1, &value, kValueBytes);
            return 1 + kValueBytes;
        }
    }
    if (cents >= -kCents24Limit && cents < kCents24Limit) {
        out[0] = static_cast<char>(op | Cents24);
        putCents24(out + 1, static_cast<std::int32_t>(cents));
        return 1 + 3;
    }
    if (cents >= INT32_MIN && cents <= INT32_MAX) {
        out[0] = static_cast<char>(op | Cents32);
        const auto c = static_cast<std::int32_t>(cents);
        std::memcpy(out + 1, &c, sizeof c);
        return 1 + sizeof c;
    }
    out[0] = static_cast<char>(op | Cents64);
    std::memcpy(out + 1, &cents, sizeof cents);
    return 1 + sizeof cents;
}

void appendRecord(std::string& out, std::string_view line)
{
    char record[kMaxRecordBytes];
    out.append(record, writeRecord(record, line));
}

} // namespace vornel::facts
