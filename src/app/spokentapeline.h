// How a screen reader reads a tape line: the amount and the word for its operator ("1,234.50
// plus"), "subtotal rule", "subtotal 4,258.72", "total rule", "total 4,258.72"; the blanks that
// align the amounts are left out. A line of a loaded file that is none of these is read as it
// stands, without its outer blanks.
#pragma once

#include <string>
#include <string_view>

namespace vornel::app {

std::string spokenTapeLine(std::string_view line);

} // namespace vornel::app
