// Blanks around a text: a blank is a space or any control character, as the entry field and the
// tape's right-aligned amounts have them.
#pragma once

#include <string_view>

namespace vornel {

inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// The text without the blanks at its start and its end.
inline std::string_view trimBlanks(std::string_view text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

} // namespace vornel
