// What the recalculation needs of a tape line, kept beside its text so that a walk over the tape
// reads no text: the line's kind, the operator it puts in effect for the next amount, and its
// amount as ParseAmount reads it.
//
// The facts of a block's lines are one byte string, one record a line: a head byte (the kind in
// the low four bits, the next operator in the high four) and, for an amount, its value. A whole
// number of cents is kept as 3, 4 or 8 bytes, any other amount as its 10 bytes, and an empty
// line or a rule as the head alone, so that a file of empty lines costs one byte a line more and
// a line of a common amount (below 83,886.08) four. A line
// longer than kLongLine keeps no amount: the walk reads its text as before.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/number/amount.h"
#include "core/number/operator.h"
#include "core/number/written_cents.h"
#include "core/tape.h"

namespace vornel::facts {

enum Kind : unsigned char {
    Empty,        // no mark to read: the walk ends there
    TotalRule,    // the walk stops there
    SubtotalRule, // the line below is rewritten and stepped over
    Cents24,      // the amount is Cents / 100 correctly rounded, the cents in 24 bits
    Cents32,      // the same in 32 bits
    Cents64,      // the same in 64 bits, below kCentsLimit in magnitude
    Value,        // any other amount, its 10 bytes
    Text,         // a long line: the walk parses its text
};

// The operator in effect after an amount line (its next operator) is its mark when that is an
// operator character, "+" after an amount text that is exactly "0", and None for any other mark.

// Longer lines are parsed by the walk itself: their amount would be read at every load for a
// line that is seldom an amount.
inline constexpr std::size_t kLongLine = 64;
// Whole cents below this magnitude (amounts below kWholeCentsBound) sum in integers exactly as the
// 80-bit amounts rounded to two decimals do.
inline constexpr std::int64_t kCentsLimit = kWholeCentsBound * 100;
inline constexpr std::size_t kValueBytes = 10;

inline Kind kindOf(unsigned char head)
{
    return static_cast<Kind>(head & 0x0f);
}
inline Operator nextOpOf(unsigned char head)
{
    return static_cast<Operator>(head >> 4);
}

// The bytes of a record with this head byte.
inline std::size_t recordSize(unsigned char head)
{
    switch (kindOf(head)) {
    case Cents24:
        return 1 + 3;
    case Cents32:
        return 1 + 4;
    case Cents64:
        return 1 + 8;
    case Value:
        return 1 + kValueBytes;
    default:
        return 1;
    }
}

// The offset of the record of line `index` in a block's facts.
inline std::size_t recordOffset(std::string_view facts, std::size_t index)
{
    std::size_t offset = 0;
    for (std::size_t k = 0; k < index; ++k)
        offset += recordSize(static_cast<unsigned char>(facts[offset]));
    return offset;
}

// The whole cents whose correctly rounded quotient by 100 is `value`, when there are such below
// kCentsLimit; a negative zero has none, as integers lose its sign.
inline bool exactCents(Amount value, std::int64_t& cents)
{
    if (!(std::fabs(value) < static_cast<Amount>(kWholeCentsBound)) ||
        (value == 0 && std::signbit(value)))
        return false;
    // A candidate to check: the product lies near the whole number when there is one.
    const Amount scaled = value * 100;
    cents = static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5L : scaled + 0.5L);
    return static_cast<Amount>(cents) / 100 == value;
}

// True when the text holds exactly one "0" once its thousands separators are gone; such an
// amount resets the operator in effect to "+".
inline bool isBareZero(std::string_view text)
{
    bool zero = false;
    for (char c : text) {
        if (c == ',')
            continue;
        if (c != '0' || zero)
            return false;
        zero = true;
    }
    return zero;
}

// The amount text of a line that is no rule: without its mark when that is an operator.
inline std::string_view amountText(std::string_view line)
{
    return isOperatorChar(lineMark(line)) ? line.substr(0, line.size() - 1) : line;
}

// The operator that the amount line puts in effect.
inline Operator nextOpOfLine(std::string_view line)
{
    return isBareZero(amountText(line)) ? Operator::Plus : operatorOfMark(lineMark(line));
}

// The most bytes a record takes.
inline constexpr std::size_t kMaxRecordBytes = 1 + kValueBytes;

// The cents that 24 bits hold, and those bits, lowest byte first.
inline constexpr std::int32_t kCents24Limit = 1 << 23;
inline void putCents24(char* out, std::int32_t cents)
{
    const auto bits = static_cast<std::uint32_t>(cents);
    out[0] = static_cast<char>(bits & 0xff);
    out[1] = static_cast<char>((bits >> 8) & 0xff);
    out[2] = static_cast<char>((bits >> 16) & 0xff);
}

// Writes the record of any line at `out`, which has room for kMaxRecordBytes, and returns its
// size.
std::size_t writeAnyRecord(char* out, std::string_view line);

// The same, inline for the line that a load meets most: an amount line as the calculator
// writes it, the amount right-aligned after blanks, below 83,886.08, under an operator mark. Its
// first character is a blank, so it is no rule and no bare "0" (the operator in effect after it
// is its mark), and writtenCents reads it as plainCents would.
inline std::size_t writeRecord(char* out, std::string_view line)
{
    const std::size_t n = line.size();
    const Operator mark = n > 1 ? operatorOfMark(line[n - 1]) : Operator::None;
    if (mark != Operator::None && n <= kLongLine && line[0] == ' ') {
        std::int64_t cents;
        if (writtenCents(line.data(), line.data() + n - 1, cents) && cents >= -kCents24Limit &&
            cents < kCents24Limit) {
            const auto op = static_cast<unsigned char>(mark);
            out[0] = static_cast<char>(op << 4 | Cents24);
            putCents24(out + 1, static_cast<std::int32_t>(cents));
            return 1 + 3;
        }
    }
    return writeAnyRecord(out, line);
}

// Appends the record of `line` to `out`.
void appendRecord(std::string& out, std::string_view line);
inline std::int32_t cents24(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    const std::uint32_t bits = b[0] | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16);
    // The sign bit of the 24 carried into the 32.
    return static_cast<std::int32_t>(bits << 8) >> 8;
}

// The cents of a record of kind Cents24, Cents32 or Cents64 at `record`.
inline std::int64_t recordCents(const char* record)
{
    switch (kindOf(static_cast<unsigned char>(*record))) {
    case Cents24:
        return cents24(record + 1);
    case Cents32: {
        std::int32_t c;
        std::memcpy(&c, record + 1, sizeof c);
        return c;
    }
    default: {
        std::int64_t c;
        std::memcpy(&c, record + 1, sizeof c);
        return c;
    }
    }
}

// The amount of a record of kind Cents24, Cents32, Cents64 or Value at `record`.
inline Amount recordValue(const char* record)
{
    switch (kindOf(static_cast<unsigned char>(*record))) {
    case Cents24:
        return static_cast<Amount>(cents24(record + 1)) / 100;
    case Cents32: {
        std::int32_t c;
        std::memcpy(&c, record + 1, sizeof c);
        return static_cast<Amount>(c) / 100;
    }
    case Cents64: {
        std::int64_t c;
        std::memcpy(&c, record + 1, sizeof c);
        return static_cast<Amount>(c) / 100;
    }
    default: {
        Amount v = 0;
        std::memcpy(&v, record + 1, kValueBytes);
        return v;
    }
    }
}

} // namespace vornel::facts
