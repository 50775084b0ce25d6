// The calculator's state: the running result, the operator waiting for its second amount, whether
// an amount was typed since, and whether the total closed the tape. The Form owns one; the undo
// history and the replay tool's state block copy it whole.
#pragma once

#include <cmath>

#include "core/number/amount.h"
#include "core/number/operator.h"

namespace vornel {

struct CalculatorState {
    Amount Accumulator = 0;
    Operator PendingOp = Operator::None;
    bool EntryTyped = false;
    bool TapeClosed = false;

    // Equal as amounts compare: -0 equals 0 and a NaN equals nothing.
    bool operator==(const CalculatorState&) const = default;

    // Equal as the state block shows it: -0 and 0 differ, and every NaN is the same NaN.
    bool sameAs(const CalculatorState& other) const
    {
        const bool sameAccumulator =
            std::isnan(Accumulator) || std::isnan(other.Accumulator)
                ? std::isnan(Accumulator) && std::isnan(other.Accumulator)
                : Accumulator == other.Accumulator &&
                      std::signbit(Accumulator) == std::signbit(other.Accumulator);
        return sameAccumulator && PendingOp == other.PendingOp && EntryTyped == other.EntryTyped &&
               TapeClosed == other.TapeClosed;
    }
};

} // namespace vornel
