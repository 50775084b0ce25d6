// Any bytes read as an amount (and as a tape line's amount), then shown in every mode: no crash,
// fields at least their width, only the characters an amount text can hold, and a shown text that
// reads back as its value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/number/amount.h"
#include "fuzz_check.h"

using namespace vornel;
using vornel::testing::check;

namespace {

bool onlyOf(std::string_view s, std::string_view alphabet)
{
    return s.find_first_not_of(alphabet) == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Amount v = ParseAmount(text);
    check(!std::isnan(v));
    // The tape's reading without a string is the reading of the plain text, to the bit.
    const Amount plain = parsePlainAmount(text);
    const Amount viaPlainText = ParseAmount(PlainAmountText(text));
    check(plain == viaPlainText && std::signbit(plain) == std::signbit(viaPlainText));

    for (const PrecisionMode mode : kPrecisionModes) {
        std::string field = AmountField(v, mode);
        check(field.size() >= 22);
        check(onlyOf(field, " 0123456789,.-EINFA"));
        std::string line = FormatTapeLine('+', v, mode);
        check(line.size() >= 24 && line.back() == '+');
        if (std::isfinite(v)) {
            Amount shown = ParseAmount(PlainAmountText(field));
            if (mode == PrecisionMode::Floating) {
                // The general form reads back as the value it shows, rounded to 15 digits.
                check(AmountField(shown, PrecisionMode::Floating) == field);
            } else {
                // The number form may round a value across a half; what it shows is then stable.
                std::string again = AmountField(shown, mode);
                check(AmountField(ParseAmount(PlainAmountText(again)), mode) == again);
            }
        }
    }
    for (int decimals : {0, 1, 2, 5}) {
        std::string fixed = FixedText(v, 22, decimals);
        check(fixed.size() >= 22);
        check(onlyOf(fixed, " 0123456789.-+EInfNa"));
        if (std::isfinite(v)) {
            Amount rounded = RoundToPrecision(v, decimals);
            check(std::isfinite(rounded));
            // Rounding twice changes nothing, and the fast rounding is the rounding of the text.
            check(RoundToPrecision(rounded, decimals) == rounded);
            Amount viaText = ParseAmount(FixedText(v, 20, decimals));
            check(rounded == viaText && std::signbit(rounded) == std::signbit(viaText));
        }
    }
    return 0;
}
