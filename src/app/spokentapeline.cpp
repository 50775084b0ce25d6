// The spoken form of a tape line, from its kind and its mark.
#include "app/spokentapeline.h"

#include "core/blanks.h"
#include "core/tape.h"

namespace vornel::app {

namespace {

std::string_view markWord(char mark)
{
    switch (mark) {
    case '+':
        return "plus";
    case '-':
        return "minus";
    case '*':
        return "times";
    case '/':
        return "divided by";
    case '=':
        return "subtotal";
    case '<':
        return "total";
    default:
        return {};
    }
}

} // namespace

std::string spokenTapeLine(std::string_view line)
{
    if (vornel::isSubtotalRule(line))
        return "subtotal rule";
    if (vornel::isTotalRule(line))
        return "total rule";
    const char mark = vornel::lineMark(line);
    const std::string_view word = markWord(mark);
    const std::string_view amount =
        vornel::trimBlanks(line.substr(0, line.empty() ? 0 : line.size() - 1));
    // A mark after anything but an amount and its blank is part of a loaded text.
    const bool programLine = !word.empty() && line.size() >= 2 && line[line.size() - 2] == ' ' &&
                             !amount.empty() &&
                             amount.find_first_of("=<") == std::string_view::npos;
    if (!programLine) {
        const std::string_view text = vornel::trimBlanks(line);
        return text.empty() ? std::string("empty line") : std::string(text);
    }
    if (mark == '=' || mark == '<')
        return std::string(word) + " " + std::string(amount);
    return std::string(amount) + " " + std::string(word);
}

} // namespace vornel::app
