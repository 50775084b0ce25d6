// How a test expects an error: the text of the error an action throws, compared as the error
// box would show it (without its final ".").
//
//     EXPECT_EQ(errorOf<FileError>([&] { form.click(Control::btnPrint); }), "File not found");
//
// An action that throws nothing gives "", so that the same call also says an action succeeded.
// Only an error of the given kind is caught: any other exception escapes and fails the test.
#pragma once

#include <string>
#include <utility>

#include "core/errors.h"

namespace vornel::testing {

template <class Error = VornelError, class Action> std::string errorOf(Action&& action)
{
    try {
        std::forward<Action>(action)();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace vornel::testing
