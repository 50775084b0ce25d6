// The root of the program's errors, and the arithmetic errors of amounts. what() is the error
// box's message without its final ".", which the box adds.
#pragma once

#include <stdexcept>

namespace vornel {

class VornelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Floating point overflow" and "Invalid floating point operation".
class ArithmeticError : public VornelError {
public:
    using VornelError::VornelError;
    static ArithmeticError overflow() { return ArithmeticError("Floating point overflow"); }
    static ArithmeticError invalid() { return ArithmeticError("Invalid floating point operation"); }
};

} // namespace vornel
