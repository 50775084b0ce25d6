// The recalculation of the whole tape from its text: Accumulator, every subtotal line and the
// total line worked out again from the amount lines, which are read and never rewritten.
#include "core/errors.h"
#include "core/form.h"

namespace vornel {

namespace {
// True when the text holds exactly one "0" once its thousands separators are gone; such an
// amount resets the operator in effect to "+".
bool isBareZero(std::string_view text)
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

// ParseAmount(PlainAmountText(text)) without a string for each line of a long tape. Removing
// every "," and then trimming the characters 0 to 32 is the same as trimming both ends of
// blanks and "," alike and removing the "," left inside.
Amount readAmount(std::string_view text)
{
    auto trimmed = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
    std::size_t b = 0, e = text.size();
    while (b < e && trimmed(text[b]))
        ++b;
    while (e > b && trimmed(text[e - 1]))
        --e;
    text = text.substr(b, e - b);
    if (text.find(',') == std::string_view::npos)
        return ParseAmount(text);
    char buffer[64];
    if (text.size() > sizeof buffer)
        return ParseAmount(PlainAmountText(text));
    std::size_t n = 0;
    for (char c : text)
        if (c != ',')
            buffer[n++] = c;
    return ParseAmount(std::string_view(buffer, n));
}
} // namespace

// Each amount is combined with the running result by the mark of the line above it; the first
// one is added to 0. The line below a subtotal rule is overwritten with the running result and
// stepped over (it counts as the amount 0 under the mark above the rule). The walk stops at the
// first total rule and overwrites the line below it with the total; nothing further down is
// read. Any error ends the walk where it stands: lines already rewritten stay rewritten and
// Accumulator keeps the value reached.
void Form::RecalcTape()
{
    Accumulator = 0;
    try {
        char op = '+';
        long i = 0;
        while (i < static_cast<long>(m_tape.count())) {
            std::string_view line = m_tape.line(i);
            if (IsTotalRule(line))
                break;
            // An empty line has no mark to read: the walk ends there.
            if (line.empty())
                return;
            std::string_view amountText =
                HasOperatorMark(line) ? line.substr(0, line.size() - 1) : line;
            if (IsSubtotalRule(line)) {
                ++i;
                m_tape.replace(i, FormatTapeLine('=', Accumulator, m_precision));
                amountText = "0";
            }
            Amount x = readAmount(amountText);
            Accumulator = ApplyOperation(op, Accumulator, x);
            // After a subtotal rule the amount text is "0", so the rewritten line's mark is not
            // read.
            op = isBareZero(amountText) ? '+' : LineMark(line);
            ++i;
        }
        if (i < static_cast<long>(m_tape.count()) && IsTotalRule(m_tape.line(i)))
            m_tape.replace(i + 1, FormatTapeLine('<', Accumulator, m_precision));
    } catch (const VornelError&) {
        // A missing line or a fault of the arithmetic: the walk ends quietly.
    }
}

} // namespace vornel
