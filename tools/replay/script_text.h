// The words of a script line and the texts of the output: character names, numbers, the
// escaped form of a text between bars, the accumulator's printed form. Both ways of running a
// script, on the core alone and on the window, read and print through these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/number/amount.h"

namespace vornel::replay {

// The words of a line, split at blanks and tabs.
std::vector<std::string> splitWords(const std::string& line);
// A decimal number of at most 18 digits, no sign.
bool parseInt(const std::string& s, long& value);
// A character name: Enter, Space, Backspace, Esc, #N, or one printable character.
bool parseCharName(const std::string& s, char& c);
// The character as the script writes it in a "lost" line.
std::string charName(char c);
// The text between two bars, the bytes 0-31, 127-255 and the backslash escaped.
std::string escaped(std::string_view text);
// "%.20Le", or inf, -inf, nan.
std::string amountText(vornel::Amount v);
// The operator character, or "none".
std::string opText(char op);
// A name without an extension in its last component gets ".tap".
std::string withDefaultExtension(const std::string& path);

} // namespace vornel::replay
