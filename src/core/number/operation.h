// The operation of an operator key on two amounts, rounded to the precision mode: the one
// arithmetic step that ApplyOperation and the recalculation of the tape share. Inline, so that a
// walk over a long tape keeps its running result in registers from one line to the next.
#pragma once

#include <cmath>

#include "core/number/amount.h"
#include "core/number/operator.h"
#include "core/number/rounding.h"

namespace vornel {

// Throws for a result that is no finite number when the operands are: an infinity from finite
// operands overflowed, a NaN from numbers was invalid. Returns for any other.
void checkNonFiniteResult(Amount result, Amount left, Amount right);

// The operator applied to the two amounts, unchecked and unrounded; a division by zero is not
// performed and yields the left operand, as does None.
inline Amount unroundedResult(Operator op, Amount left, Amount right)
{
    switch (op) {
    case Operator::Plus:
        return left + right;
    case Operator::Minus:
        return left - right;
    case Operator::Times:
        return left * right;
    case Operator::Divide:
        return right != 0 ? left / right : left;
    case Operator::None:
        break;
    }
    return left;
}

// Overflow and invalid operations are read off the result (checkNonFiniteResult). Underflow and
// inexact results pass silently. A division by zero is not performed: it yields the left
// operand, which is then rounded.
inline Amount operationResult(Operator op, Amount left, Amount right, PrecisionMode precision)
{
    const Amount result = unroundedResult(op, left, right);
    if (!std::isfinite(result))
        checkNonFiniteResult(result, left, right);
    if (precision != PrecisionMode::Whole && precision != PrecisionMode::TwoDecimals)
        return result;
    const int decimals = precision == PrecisionMode::Whole ? 0 : 2;
    // The common tape result is rounded here, inline; RoundToPrecision takes the rest.
    if (const std::optional<Amount> rounded = roundedOnScaledValue(result, decimals))
        return *rounded;
    return RoundToPrecision(result, decimals);
}

} // namespace vornel
