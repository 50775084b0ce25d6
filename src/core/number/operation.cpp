// The check of an operation's result that is no finite number: overflow and invalid operations.
#include "core/number/operation.h"

#include <cmath>

#include "core/number/arithmetic_error.h"

namespace vornel {

void checkNonFiniteResult(Amount result, Amount left, Amount right)
{
    if (std::isinf(result) && std::isfinite(left) && std::isfinite(right))
        throw ArithmeticError::overflow();
    if (std::isnan(result) && !std::isnan(left) && !std::isnan(right))
        throw ArithmeticError::invalid();
}

} // namespace vornel
