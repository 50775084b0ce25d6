// Amount text: how an amount is shown on the tape, written as plain fixed-point text, rounded to
// the precision mode, and read back from text. Every function here is pure and never fails: a
// malformed text reads as the failure value of ParseAmount, silently.
//
// Digits are exact: the decimal reading of an amount is the correctly rounded one (ties to even)
// and every further rounding is done on those digits as text, never on the binary value. Nothing
// here depends on the C library's locale: the decimal point is always "." and the thousands
// separator always ",".
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vornel {

// The amount is the x87 80-bit extended type (64-bit significand, round to nearest).
using Amount = long double;
static_assert(std::numeric_limits<Amount>::digits == 64,
              "Vornel needs the 80-bit extended long double of x86 (GCC, Clang or MinGW-w64)");

// The precision mode, which the "Prec" radio group chooses: whole numbers, two decimals, or
// floating.
enum class PrecisionMode { Whole, TwoDecimals, Floating };
inline constexpr PrecisionMode kPrecisionModes[] = {
    PrecisionMode::Whole, PrecisionMode::TwoDecimals, PrecisionMode::Floating};

// Tape text of an amount: Whole and TwoDecimals are the number form with 0 or 2 decimals and ","
// between groups of thousands, Floating the general form with 15 significant digits. Right-aligned
// in a field of 22 characters; a longer text is not cut.
std::string AmountField(Amount value, PrecisionMode mode);

// An amount line: AmountField in the given mode, one blank, the mark. 24 characters for an amount
// whose text fits the field.
std::string FormatTapeLine(char mark, Amount value, PrecisionMode mode);

// Plain fixed-point text with exactly `decimals` decimals and no thousands separator,
// right-aligned in `width` characters (at most 255); from 2^120 up the scientific form.
std::string FixedText(Amount value, int width, int decimals);

// The value rounded half away from zero at the `decimals`-th decimal:
// ParseAmount(FixedText(value, 20, decimals)).
Amount RoundToPrecision(Amount value, int decimals);

// Reads an amount: blanks, an optional sign, digits with at most one point, an optional
// exponent. A text that does not fit gives the integer of the digits read before the fault.
Amount ParseAmount(std::string_view text);

// Removes every "," and trims the characters 0 to 32 from both ends, so that the amount text of
// a tape line reads back whole through ParseAmount.
std::string PlainAmountText(std::string_view text);

// ParseAmount(PlainAmountText(text)), building no string for the common tape line.
Amount parsePlainAmount(std::string_view text);

// A pasted amount, read as strictly as a person reads it: the blanks (space, TAB) around it
// dropped, an optional "-", then either plain digits or one to three digits followed by groups
// of a separator and exactly three digits (the separator "," or a single space, the same
// throughout), then optionally "." and digits; at least one digit. The text as the entry takes
// it, without its separators; nothing for any other text ("1,50", "1 2", "- 5", "1,234 567"),
// so that a decimal comma is never read as a thousands separator.
std::optional<std::string> groupedAmountText(std::string_view text);

// Amounts below this magnitude, 15 integer digits, are whole cents that 64-bit integers hold and
// sum exactly as the 80-bit amounts rounded to two decimals do.
inline constexpr std::int64_t kWholeCentsBound = 1'000'000'000'000'000;

// The cents of the common amount text, read without building a number first: trimmed as
// parsePlainAmount trims it, an optional sign, integer digits below kWholeCentsBound with
// separators among them, and optionally "." with one or two decimals. Such a text reads as the
// amount nearest to cents / 100, which is that quotient correctly rounded. Nothing for any other
// text, and for a zero with "-", which reads as a negative zero. The cents go into `cents`, not
// into a returned optional: a load reads every line's amount here, and an optional's flag and
// value written apart and read back as one cost more than the reading itself.
bool plainCents(std::string_view text, std::int64_t& cents);

} // namespace vornel
