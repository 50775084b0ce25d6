// The record of a tape line's facts, made when the line is written or loaded.
#include "core/line_facts.h"

namespace vornel::facts {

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
    const std::optional<std::int64_t> plain = plainCents(text);
    if (plain)
        cents = *plain;
    const bool whole = plain || exactCents(value = parsePlainAmount(text), cents);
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
