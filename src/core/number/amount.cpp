// Amount text: the tape form of an amount, the plain fixed-point form, rounding to the precision
// mode and reading an amount from text. Digits come from the exact decimal reading of the value;
// every rounding of the text is then done on those digits.
#include "core/number/amount.h"

#include "core/number/decimal_digits.h"
#include "core/number/decimal_value.h"
#include "core/number/rounding.h"
#include "core/number/written_cents.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace vornel {

namespace {

constexpr int kFieldWidth = 22;
constexpr int kMaxFixedWidth = 255;
// The decimal reading of AmountField: 18 significant digits.
constexpr int kReadingDigits = 18;
// Significant digits of the general form in mode 2.
constexpr int kFloatingDigits = 15;
// From 2^120 up FixedText writes the scientific form.
constexpr Amount kScientificFrom = 0x1p120L;
// ParseAmount stops growing an exponent here: any exponent this large already takes every value
// out of the range of amounts, and it cannot overflow.
constexpr long long kExponentLimit = 1000000000000LL;

char digitAt(const DecimalDigits& digits, long long i)
{
    return i >= 0 && i < digits.count ? digits.digit[i] : '0';
}

void appendNumber(std::string& out, unsigned value)
{
    char buffer[12];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (length > 0)
        out.push_back(buffer[--length]);
}

// The most significant digits that shortDecimalValue takes: 19 digits stay below 2^64.
constexpr int kShortDigits = 19;

// Steps over a sign at `p`, if there is one; true when it is "-".
bool skipSign(const char*& p, const char* end)
{
    if (p == end || (*p != '-' && *p != '+'))
        return false;
    return *p++ == '-';
}

// The value of a short plain decimal text: an optional sign, then digits with at most one point,
// at least one digit in all and one after a point, and nothing else; a `separator` (0 for none)
// is passed over wherever it stands after the sign. Nothing for any other text, or for one of
// more than 19 significant digits or 27 decimals: the caller reads it the general way. For a
// text it takes, the exact value is its digits as one integer over 10^decimals, and
// scaledByPowerOfTen rounds that correctly, as nearestAmount would for the same digits.
std::optional<Amount> shortDecimalValue(std::string_view text, char separator)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = skipSign(p, end);
    std::uint64_t integer = 0;
    int significant = 0;
    int decimals = 0;
    bool digit = false;
    bool point = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digit = true;
            decimals += point ? 1 : 0;
            if (c != '0' || significant > 0) {
                if (++significant > kShortDigits)
                    return std::nullopt;
                integer = integer * 10 + static_cast<std::uint64_t>(c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else if (c != separator || separator == 0) {
            return std::nullopt;
        }
    }
    if (!digit || (point && decimals == 0) || decimals > kExactPowerOfTen)
        return std::nullopt;
    return scaledByPowerOfTen(integer, -decimals, negative);
}

// Blanks in front up to `width`; a longer text is not cut.
std::string rightAligned(std::string text, int width)
{
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The decimal reading of AmountField: the magnitude to 18 significant digits, correctly rounded.
DecimalDigits fieldReading(Amount value)
{
    DecimalDigits digits = exactDecimalDigits(value);
    roundToNearestEven(digits, kReadingDigits);
    return digits;
}

// The general form with `precision` significant digits: no thousands separator, no trailing
// zeros, the exponent form above `precision` digits before the point and below 0.0001.
void appendGeneralForm(std::string& out, DecimalDigits digits, bool negative, int precision)
{
    roundHalfUp(digits, precision);
    if (digits.count == 0) {
        out.push_back('0');
        return;
    }
    if (negative)
        out.push_back('-');
    const int e = digits.exponent;
    if (e > precision || e < -3) {
        out.push_back(digits.digit[0]);
        if (digits.count > 1) {
            out.push_back('.');
            out.append(digits.digit + 1, static_cast<std::size_t>(digits.count - 1));
        }
        out.push_back('E');
        if (e - 1 < 0)
            out.push_back('-');
        appendNumber(out, static_cast<unsigned>(e - 1 < 0 ? 1 - e : e - 1));
    } else if (e > 0) {
        for (int i = 0; i < e; ++i)
            out.push_back(digitAt(digits, i));
        if (digits.count > e) {
            out.push_back('.');
            out.append(digits.digit + e, static_cast<std::size_t>(digits.count - e));
        }
    } else {
        out.append("0.");
        out.append(static_cast<std::size_t>(-e), '0');
        out.append(digits.digit, static_cast<std::size_t>(digits.count));
    }
}

// The fixed-point form of digits already rounded at `decimals` decimals: "-" when `negative`,
// the integer digits ("0" when there are none), with "," between groups of thousands when
// `grouped`, and the decimals after a point.
void appendFixedPoint(std::string& out, const DecimalDigits& digits, bool negative, int decimals,
                      bool grouped)
{
    if (negative)
        out.push_back('-');
    const int e = digits.exponent;
    if (e <= 0)
        out.push_back('0');
    for (int i = 0; i < e; ++i) {
        if (grouped && i > 0 && (e - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digitAt(digits, i));
    }
    if (decimals > 0) {
        out.push_back('.');
        for (long long j = 0; j < decimals; ++j)
            out.push_back(digitAt(digits, e + j));
    }
}

// The number form with `decimals` decimals and "," between groups of thousands; from 10^18 up the
// general form with 18 digits.
void appendNumberForm(std::string& out, DecimalDigits digits, bool negative, int decimals)
{
    // A magnitude below a tenth of the last place shows as zero without a sign.
    if (digits.count == 0 || digits.exponent + decimals < 0) {
        out.push_back('0');
        if (decimals > 0) {
            out.push_back('.');
            out.append(static_cast<std::size_t>(decimals), '0');
        }
        return;
    }
    roundHalfUp(digits, digits.exponent + decimals);
    if (digits.exponent > kReadingDigits) {
        appendGeneralForm(out, digits, negative, kReadingDigits);
        return;
    }
    // The sign stays when the rounding leaves no digit: -0.4 shows as "-0".
    appendFixedPoint(out, digits, negative, decimals, true);
}

} // namespace

std::string AmountField(Amount value, PrecisionMode mode)
{
    std::string text;
    text.reserve(kFieldWidth + 2);
    if (std::isnan(value)) {
        text = "NAN";
    } else if (std::isinf(value)) {
        text = "INF";
    } else {
        const DecimalDigits reading = value == 0 ? DecimalDigits{} : fieldReading(value);
        const bool negative = std::signbit(value);
        switch (mode) {
        case PrecisionMode::Whole:
            appendNumberForm(text, reading, negative, 0);
            break;
        case PrecisionMode::TwoDecimals:
            appendNumberForm(text, reading, negative, 2);
            break;
        default:
            appendGeneralForm(text, reading, negative, kFloatingDigits);
            break;
        }
    }
    return rightAligned(std::move(text), kFieldWidth);
}

std::string FormatTapeLine(char mark, Amount value, PrecisionMode mode)
{
    // The field pads on the left only, so it has no trailing blank to remove.
    std::string line = AmountField(value, mode);
    line.push_back(' ');
    line.push_back(mark);
    return line;
}

std::string FixedText(Amount value, int width, int decimals)
{
    width = std::clamp(width, 0, kMaxFixedWidth);
    decimals = std::max(decimals, 0);
    std::string text;
    if (std::isnan(value))
        return rightAligned("Nan", width);
    if (std::isinf(value))
        return rightAligned(std::signbit(value) ? "-Inf" : "+Inf", width);
    const bool negative = std::signbit(value);
    const Amount magnitude = std::fabs(value);

    // The reading is m × 10^17 rounded to an integer, where m = magnitude / 10^k with k = 0 below
    // 16 and otherwise the smallest k that brings m below 16: 18 significant digits, or 19 when m
    // is 10 or more. Finer places read as "0".
    DecimalDigits digits;
    bool wide = false;
    if (magnitude != 0) {
        digits = exactDecimalDigits(magnitude);
        int places = 17;
        if (digits.exponent > 1) {
            wide = digits.digit[0] == '1' && digitAt(digits, 1) <= '5';
            places = (wide ? 19 : 18) - digits.exponent;
        }
        roundToNearestEven(digits, digits.exponent + places);
    }

    if (magnitude < kScientificFrom) {
        // Rounding places beyond the reading's 19 digits change nothing.
        roundHalfUp(digits, digits.exponent + std::min(decimals, DecimalDigits::kCapacity));
        appendFixedPoint(text, digits, negative, decimals, false);
        return rightAligned(std::move(text), width);
    }

    const int significant = std::clamp(width - 8, 2, 18);
    if (wide) {
        // The digit after the last shown one takes part in the rounding and is then dropped.
        roundHalfUp(digits, significant + 1);
        digits.count = std::min(digits.count, significant);
    } else {
        roundHalfUp(digits, significant);
    }
    text.push_back(negative ? '-' : ' ');
    text.push_back(digitAt(digits, 0));
    text.push_back('.');
    for (int i = 1; i < significant; ++i)
        text.push_back(digitAt(digits, i));
    text.push_back('E');
    const int exponent = digits.exponent - 1;
    text.push_back(exponent < 0 ? '-' : '+');
    unsigned magnitudeOfExponent = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    char four[4];
    for (int i = 3; i >= 0; --i) {
        four[i] = static_cast<char>('0' + magnitudeOfExponent % 10);
        magnitudeOfExponent /= 10;
    }
    text.append(four, 4);
    return rightAligned(std::move(text), width);
}

Amount RoundToPrecision(Amount value, int decimals)
{
    // Tape results nearly always lie in the range of the scaled way or else of the integer way,
    // which spare the text.
    if (const std::optional<Amount> rounded = roundedOnScaledValue(value, decimals))
        return *rounded;
    if (const std::optional<Amount> rounded = roundedOnIntegers(value, decimals))
        return *rounded;
    return roundedOnText(value, decimals);
}

Amount ParseAmount(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    while (p != end && *p == ' ')
        ++p;
    if (const std::optional<Amount> value =
            shortDecimalValue(std::string_view(p, static_cast<std::size_t>(end - p)), 0)) {
        return *value;
    }
    const bool negative = skipSign(p, end);
    if (p == end)
        return 0;
    const char* const integerBegin = p;
    while (p != end && isDigit(*p))
        ++p;
    const std::string_view integerDigits(integerBegin, static_cast<std::size_t>(p - integerBegin));
    std::string_view fractionDigits;
    // A text that does not fit reads as the digits before the fault run together: positive, no
    // exponent.
    auto failure = [&] { return nearestAmount(integerDigits, fractionDigits, 0, false); };

    if (p != end && *p == '.') {
        ++p;
        if (p == end)
            return failure();
        const char* const fractionBegin = p;
        while (p != end && isDigit(*p))
            ++p;
        // With no fraction digit only an exponent may follow; anything else fails below.
        fractionDigits =
            std::string_view(fractionBegin, static_cast<std::size_t>(p - fractionBegin));
    }
    long long exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        const bool exponentNegative = skipSign(p, end);
        if (p == end || !isDigit(*p))
            return failure();
        for (; p != end && isDigit(*p); ++p)
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (*p - '0');
        if (exponentNegative)
            exponent = -exponent;
    }
    if (p != end)
        return failure();
    return nearestAmount(integerDigits, fractionDigits,
                         exponent - static_cast<long long>(fractionDigits.size()), negative);
}

std::string PlainAmountText(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const char c : text)
        if (c != ',')
            plain.push_back(c);
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto last = std::find_if_not(plain.rbegin(), plain.rend(), isTrimmed).base();
    plain.erase(last, plain.end());
    const auto first = std::find_if_not(plain.begin(), plain.end(), isTrimmed);
    plain.erase(plain.begin(), first);
    return plain;
}

namespace {

// Removing every "," and then trimming the characters 0 to 32 leaves the text between the first
// and the last character that is neither, with its inner "," removed: that text, its inner ","
// still in it.
std::string_view trimmedPlainText(std::string_view text)
{
    auto trimmed = [](char c) { return c == ',' || static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0;
    std::size_t last = text.size();
    // A tape line's amount is right-aligned in a field of blanks: eight at a time first.
    constexpr std::string_view kEightBlanks = "        ";
    while (last - first >= kEightBlanks.size() &&
           text.substr(first, kEightBlanks.size()) == kEightBlanks) {
        first += kEightBlanks.size();
    }
    while (first < last && trimmed(text[first]))
        ++first;
    while (last > first && trimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

Amount parsePlainAmount(std::string_view text)
{
    // The short way passes over the inner separators.
    const std::string_view inner = trimmedPlainText(text);
    if (const std::optional<Amount> value = shortDecimalValue(inner, ','))
        return *value;
    // Without a "," inside, the plain text is the part between the trimmed ends: read in place,
    // so that a long line is not copied.
    if (inner.find(',') == std::string_view::npos)
        return ParseAmount(inner);
    return ParseAmount(PlainAmountText(text));
}

std::optional<std::string> groupedAmountText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    const std::size_t n = text.size();
    std::size_t i = text.empty() || text.front() != '-' ? 0 : 1;
    const std::size_t integerFrom = i;
    while (i < n && digit(text[i]))
        ++i;
    bool digits = i > integerFrom;
    char separator = 0;
    if (i < n && (text[i] == ',' || text[i] == ' ')) {
        if (i - integerFrom > 3 || !digits)
            return std::nullopt;
        separator = text[i];
        while (i < n && text[i] == separator) {
            ++i;
            for (int k = 0; k < 3; ++k, ++i)
                if (i == n || !digit(text[i]))
                    return std::nullopt;
        }
        if (i < n && digit(text[i]))
            return std::nullopt;
    }
    if (i < n && text[i] == '.')
        for (++i; i < n && digit(text[i]); ++i)
            digits = true;
    if (i != n || !digits)
        return std::nullopt;
    std::string amount;
    amount.reserve(n);
    for (const char c : text)
        if (c != separator)
            amount.push_back(c);
    return amount;
}

bool plainCents(std::string_view text, std::int64_t& cents)
{
    if (writtenCents(text.data(), text.data() + text.size(), cents))
        return true;
    const std::string_view plain = trimmedPlainText(text);
    const char* p = plain.data();
    const char* end = p + plain.size();
    const bool negative = skipSign(p, end);
    std::int64_t value = 0;
    int digits = 0;
    for (; p != end && *p != '.'; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            ++digits;
            if (value >= kWholeCentsBound)
                return false;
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

} // namespace vornel
