// The record of a tape line's facts, made when the line is written or loaded.
#include "core/line_facts.h"

namespace vornel::facts {

std::size_t writeAnyRecord(char* out, std::string_view line)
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
    const auto op = static_cast<unsigned char>(static_cast<unsigned char>(nextOpOfLine(line)) << 4);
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
