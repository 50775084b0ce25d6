// The operator of an operator key: what a pending operation, an amount line's mark, the
// recalculation's next operation and the amount dialog's sign all hold. On the tape an operator
// stands as its mark, "+", "-", "*" or "/"; None stands for no operation, and its mark is 0.
#pragma once

namespace vornel {

// In the order of the marks below; the tape's line facts keep an operator in four bits.
enum class Operator : unsigned char { Plus, Minus, Times, Divide, None };

// "+", "-", "*", "/", or 0 for None.
constexpr char operatorMark(Operator op)
{
    constexpr char marks[] = {'+', '-', '*', '/', '\0'};
    return marks[static_cast<unsigned char>(op)];
}

// The operator whose mark is `mark`; None for any other character.
constexpr Operator operatorOfMark(char mark)
{
    switch (mark) {
    case '+':
        return Operator::Plus;
    case '-':
        return Operator::Minus;
    case '*':
        return Operator::Times;
    case '/':
        return Operator::Divide;
    default:
        return Operator::None;
    }
}

} // namespace vornel
