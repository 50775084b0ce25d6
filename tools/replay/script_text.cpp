// The words and texts of scripts and their output.
#include "script_text.h"

#include <cmath>
#include <cstdio>

#include "core/sys/posix_compat.h"

namespace vornel::replay {

// A word is the stretch from b to i between blanks, so runs of blanks give no empty words, and a
// line of blanks alone gives an empty vector.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t b = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // After trailing blanks both loops stop at the end of the line with i equal to b, and no
        // word is added.
        if (i > b)
            words.push_back(line.substr(b, i - b));
    }
    return words;
}

// value is written only on success, so a caller keeps its old value when the text is empty, too
// long or holds anything but digits. "042" gives 42; "-1" fails at the sign.
bool parseInt(const std::string& s, long& value)
{
    if (s.empty() || s.size() > 18)
        return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool parseCharName(const std::string& s, char& c)
{
    if (s == "Enter") {
        c = '\r';
    } else if (s == "Space") {
        c = ' ';
    } else if (s == "Backspace") {
        c = '\b';
    } else if (s == "Esc") {
        // A lone "#" is not a number form: it has size 1, skips this branch and is taken below as
        // the character itself. "#65" gives 'A', and "#256" is refused.
        c = 27;
    } else if (s.size() > 1 && s[0] == '#') {
        long n;
        if (!parseInt(s.substr(1), n) || n > 255)
            return false;
        c = static_cast<char>(n);
    } else if (s.size() == 1 && s[0] > ' ' && s[0] < 127) {
        c = s[0];
    } else {
        return false;
    }
    return true;
}

std::string charName(char c)
{
    // Through unsigned char, bytes above 127 print as 128 to 255 whatever the sign of char, which
    // are numbers that parseCharName reads back.
    unsigned char u = static_cast<unsigned char>(c);
    switch (u) {
    case 13:
        return "Enter";
    case 32:
        return "Space";
    case 8:
        return "Backspace";
    case 27:
        return "Esc";
    default:
        break;
    }
    if (u > 32 && u < 127)
        return std::string(1, c);
    // Appended, not "#" + ...: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string name = "#";
    name += std::to_string(u);
    return name;
}

std::string escaped(std::string_view text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 2);
    out += '|';
    for (char c : text) {
        // The shift and mask below index hex, so the byte must not be negative. Byte 0xE9 gives 14
        // and 9, printed as \xE9.
        unsigned char u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u < 32 || u >= 127) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '|';
    return out;
}

std::string amountText(vornel::Amount v)
{
    // Infinities and NaN are spelled here because printf's own spelling of them differs between C
    // libraries.
    if (std::isnan(v))
        return "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.20Le", v);
    return buf;
}

std::string opText(char op)
{
    return op == 0 ? "none" : std::string(1, op);
}

std::string withDefaultExtension(const std::string& path)
{
    std::size_t slash = path.find_last_of(vornel::sys::kPathSeparators);
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last component is searched, so a dot in a folder name does not count: "a.b/list"
    // becomes "a.b/list.tap", while "list." stays as it is.
    if (last.find('.') == std::string::npos)
        return path + ".tap";
    return path;
}

} // namespace vornel::replay
