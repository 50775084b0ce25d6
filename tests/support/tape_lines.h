// Tape lines as the core's tests write and compare them: a tape of given lines, a tape's (or a
// tape file's) lines as strings, lines written short ("10.00 +" stands for the line with its
// leading blanks, "RULE" for the subtotal rule, "STARS" for the total rule, and a line after "|"
// is taken as it stands), and amount lines made from an amount and its mark.
#pragma once

#include <string>
#include <vector>

#include "core/tape.h"
#include "core/tapefile.h"

namespace vornel::testing {

// The total rule and the subtotal rule, spelled out here apart from the core's own constants.
inline const std::string kStars(24, '*');
inline const std::string kDashes(24, '-');

// Appends these lines to the tape.
inline void appendLines(Tape& t, const std::vector<std::string>& lines)
{
    for (const auto& l : lines)
        t.append(l);
}

// A tape of these lines.
inline Tape tapeOf(const std::vector<std::string>& lines)
{
    Tape t;
    appendLines(t, lines);
    return t;
}

inline std::vector<std::string> linesOf(const Tape& t);

// The lines of the tape file at path, as Load reads them.
inline std::vector<std::string> readLines(const std::string& path)
{
    Tape t;
    readTapeFile(path, t);
    return linesOf(t);
}

inline std::vector<std::string> linesOf(const Tape& t)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.count(); ++i)
        out.emplace_back(t.line(static_cast<long>(i)));
    return out;
}

inline std::string tapeLine(const std::string& s)
{
    if (!s.empty() && s[0] == '|')
        return s.substr(1);
    if (s == "RULE")
        return std::string(kSubtotalRule);
    if (s == "STARS")
        return std::string(kTotalRule);
    if (s.size() >= 24)
        return s;
    return std::string(24 - s.size(), ' ') + s;
}

// The line of `amount` with the mark `mark` ('+', '=', ' ' ...), right-aligned as the tape
// writes it.
inline std::string amountLine(const std::string& amount, char mark)
{
    return tapeLine(amount + ' ' + mark);
}

inline std::vector<std::string> expand(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const auto& s : lines)
        out.push_back(tapeLine(s));
    return out;
}

} // namespace vornel::testing
