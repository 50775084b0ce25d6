// The record of a tape line's facts, made when the line is written or loaded.
#include "core/line_facts.h"

namespace vornel::facts {

namespace {

// The cents of the common amount text, read without building a number first: after the blanks
// and separators at both ends, an optional sign, at most 15 integer digits with separators among
// them, and optionally "." with one or two decimals. Such a text reads as the amount nearest to
// cents / 100, which is that quotient correctly rounded. Nothing for any other text, and for a
// zero with "-", which reads as a negative zero.
bool plainCents(std::string_view text, std::int64_t& cents)
{
    auto trimmed = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
    const char* p = text.data();
    const char* end = p + text.size();
    // A tape line's amount is right-aligned in a field of blanks: eight at a time first.
    while (end - p >= 8 && std::memcmp(p, "        ", 8) == 0)
        p += 8;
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

void appendRecord(std::string& out, std::string_view line)
{
    if (line.empty()) {
        out += static_cast<char>(Empty);
        return;
    }
    if (isTotalRule(line)) {
        out += static_cast<char>(TotalRule);
        return;
    }
    if (isSubtotalRule(line)) {
        out += static_cast<char>(SubtotalRule);
        return;
    }
    if (line.size() > kLongLine) {
        out += static_cast<char>(Text);
        return;
    }
    const std::string_view text = amountText(line);
    const auto op = static_cast<unsigned char>(static_cast<unsigned char>(nextOpOfLine(line)) << 4);
    std::int64_t cents = 0;
    Amount value = 0;
    const bool whole = plainCents(text, cents) || exactCents(value = parsePlainAmount(text), cents);
    char bytes[1 + kValueBytes];
    std::size_t size;
    if (whole && cents >= INT32_MIN && cents <= INT32_MAX) {
        bytes[0] = static_cast<char>(op | Cents32);
        const auto c = static_cast<std::int32_t>(cents);
        std::memcpy(bytes + 1, &c, sizeof c);
        size = 1 + sizeof c;
    } else if (whole) {
        bytes[0] = static_cast<char>(op | Cents64);
        std::memcpy(bytes + 1, &cents, sizeof cents);
        size = 1 + sizeof cents;
    } else {
        bytes[0] = static_cast<char>(op | Value);
        std::memcpy(bytes + 1, &value, kValueBytes);
        size = 1 + kValueBytes;
    }
    out.append(bytes, size);
}

} // namespace vornel::facts
