// Any sequence of valid vornel-replay actions, the bytes choosing each action and its argument,
// with loads of files whose content comes from the input: no crash, and the state after every
// action self-consistent.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/tape.h"
#include "fuzz_check.h"
#include "session.h"

using vornel::testing::check;

namespace {

const char* const kButtons[] = {
    "btn0",         "btn1",        "btn5",         "btn9",         "btnDecimal",
    "btnPlus",      "btnMinus",    "btnMultiply",  "btnDivide",    "btnEnter",
    "ItogButton",   "SpaceButton", "btnClear",     "btnBackSpace", "ClearTapeButton",
    "RewindButton", "EditButton",  "InsertButton", "DelButton",    "SaveButton",
    "LoadButton",   "btnPrint",
};
const char* const kMenus[] = {"Insert1", "Edit2",       "Delete1", "Search1", "Searchagain1",
                              "Rewind1", "CleearTape1", "Load1",   "Save1",   "Print1",
                              "Undo1",   "Redo1",       "CopyTape1", "CopyAmounts1",
                              "PasteAmounts1"};
// The pieces of a clipboard text: amounts, separators, line breaks and what is no amount.
const char* const kClipboardPieces[] = {"1", "2.5", ",", " ", "-", "\\n", "x", ".", "000"};
const char kKeys[] = "0123456789.+-*/=E,a";

void checkState(const replay::Session& s)
{
    const vornel::CalculatorState& c = s.form().calculator();
    const vornel::Tape& t = s.form().tape();
    check(t.selected() >= -1 && t.selected() < static_cast<long>(t.count()));
    long maxTop = std::max(0L, static_cast<long>(t.count()) - t.viewRows());
    check(t.top() >= 0 && t.top() <= maxTop);
    check(s.entryCaret() + s.entrySelection() <= s.entryText().size());
    check(s.keypadEnabled() == !c.TapeClosed);
    check(c.PendingOp <= vornel::Operator::None);
}

// The text between the bars of a dumped item, its escapes undone; a raw byte that should have
// been escaped, or a broken escape, fails.
std::string unescaped(std::string_view item)
{
    check(item.size() >= 2 && item.front() == '|' && item.back() == '|');
    item = item.substr(1, item.size() - 2);
    std::string text;
    for (std::size_t k = 0; k < item.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(item[k]);
        check(c >= 32 && c < 127);
        if (c != '\\') {
            text += static_cast<char>(c);
        } else if (k + 1 < item.size() && item[k + 1] == '\\') {
            text += '\\';
            ++k;
        } else {
            check(item.size() - k >= 4 && item[k + 1] == 'x');
            std::string hex(item.substr(k + 2, 2));
            check(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos);
            unsigned long byte = std::stoul(hex, nullptr, 16);
            check(byte < 32 || byte >= 127);
            text += static_cast<char>(byte);
            k += 3;
        }
    }
    return text;
}

// The accumulator as dumped, read back: "%.20Le" keeps all 64 bits of the significand.
bool sameAmount(const std::string& text, long double v)
{
    if (std::isnan(v))
        return text == "nan";
    if (std::isinf(v))
        return text == (v < 0 ? "-inf" : "inf");
    char* end = nullptr;
    long double read = std::strtold(text.c_str(), &end);
    return *end == '\0' && text.find('e') != std::string::npos && read == v &&
           std::signbit(read) == std::signbit(v);
}

// A dumped state block agrees with the state it was printed from.
void checkDump(const std::string& out, const replay::Session& s)
{
    const vornel::CalculatorState& c = s.form().calculator();
    const vornel::Tape& t = s.form().tape();
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    std::size_t n = t.count();
    check(lines.size() == n + 14);
    check(lines[0] == "tape " + std::to_string(n));
    for (std::size_t k = 0; k < n; ++k) {
        std::string prefix = std::to_string(k) + " ";
        check(lines[k + 1].compare(0, prefix.size(), prefix) == 0);
        check(unescaped(std::string_view(lines[k + 1]).substr(prefix.size())) ==
              t.line(static_cast<long>(k)));
    }
    const std::string* rest = &lines[n + 1];
    check(rest[0] == "selected " + std::to_string(t.selected()));
    check(rest[1] == "top " + std::to_string(t.top()));
    check(rest[2].compare(0, 6, "entry ") == 0 &&
          unescaped(std::string_view(rest[2]).substr(6)) == s.entryText());
    check(rest[3] ==
          "caret " + std::to_string(s.entryCaret()) + " " + std::to_string(s.entrySelection()));
    check(rest[4].compare(0, 6, "focus ") == 0 && rest[4].size() > 6);
    check(rest[5].compare(0, 12, "accumulator ") == 0 &&
          sameAmount(rest[5].substr(12), c.Accumulator));
    const char pending = vornel::operatorMark(c.PendingOp);
    check(rest[6] == std::string("pendingop ") + (pending ? std::string(1, pending) : "none"));
    check(rest[7] == std::string("entrytyped ") + (c.EntryTyped ? "true" : "false"));
    check(rest[8] == std::string("tapeclosed ") + (c.TapeClosed ? "true" : "false"));
    check(rest[9] == std::string("keypad ") + (c.TapeClosed ? "disabled" : "enabled"));
    check(rest[10].compare(0, 7, "groups ") == 0);
    check(rest[11].compare(0, 9, "editform ") == 0);
    std::size_t opAt = rest[11].rfind(' ');
    check(opAt > 9);
    unescaped(std::string_view(rest[11]).substr(9, opAt - 9));
    check(rest[12] == "end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vornel-fuzz-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    std::ostringstream sink;
    replay::Session session(sink);
    session.run("port lpt1 " + dir + "/lpt1.out", 1);
    std::size_t i = 0;
    int line = 2;
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    try {
        while (i < size && !session.closed()) {
            unsigned op = next();
            switch (op % 16) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
                session.run(std::string("key ") + kKeys[next() % (sizeof kKeys - 1)], line);
                break;
            case 5:
                session.run("key Enter", line);
                break;
            case 6:
                session.run("key Space", line);
                break;
            case 7:
                session.run("key Backspace", line);
                break;
            case 8:
                session.run(std::string("click ") + kButtons[next() % std::size(kButtons)], line);
                break;
            case 9:
                session.run("precision " + std::to_string(next() % 3), line);
                break;
            case 10: {
                std::size_t n = session.form().tape().count();
                if (n)
                    session.run("select " + std::to_string(next() % n), line);
                break;
            }
            case 11: {
                // A dialog answer, then a command that may take it.
                unsigned which = next() % 4;
                if (which == 0) {
                    std::string tokens = "editform";
                    unsigned count = next() % 4;
                    const char* const toks[] = {"12.5",   "Enter", "Minus", "Esc",
                                                "Delete", "Home",  "7",     "Plus"};
                    for (unsigned k = 0; k < count; ++k)
                        tokens += std::string(" ") + toks[next() % 8];
                    tokens += " Enter";
                    session.run(tokens, line);
                    session.run(std::string("menu ") + kMenus[next() % 4], line);
                } else if (which == 1) {
                    // A file whose bytes are the next chunk of the input.
                    std::size_t len = std::min<std::size_t>(next() * 4, size - i);
                    std::ofstream(dir + "/in.tap", std::ios::binary)
                        .write(reinterpret_cast<const char*>(data + i),
                               static_cast<std::streamsize>(len));
                    i += len;
                    session.run("openfile " + dir + "/in.tap", line);
                    session.run("click LoadButton", line);
                } else if (which == 2) {
                    session.run("savefile " + dir + "/out.tap", line);
                    session.run("menu Save1", line);
                } else {
                    session.run("columns " + std::to_string(next() % 3), line);
                    session.run("click btnPrint", line);
                }
                break;
            }
            case 12:
                if (next() % 3 == 0) {
                    // Another program's text on the clipboard, then a paste or a copy.
                    std::string text = "clipboard ";
                    for (unsigned k = next() % 6; k > 0; --k)
                        text += kClipboardPieces[next() % std::size(kClipboardPieces)];
                    session.run(text, line);
                    session.run(next() % 2 ? "paste" : "copy", line);
                } else {
                    session.run(std::string("menu ") + kMenus[next() % std::size(kMenus)], line);
                }
                break;
            case 13: {
                std::size_t len = session.entryText().size();
                std::size_t p = len ? next() % (len + 1) : 0;
                session.run("caret " + std::to_string(p) + " " +
                                std::to_string(len - p ? next() % (len - p + 1) : 0),
                            line);
                break;
            }
            case 14:
                sink.str("");
                session.run("dump", line);
                checkDump(sink.str(), session);
                break;
            default:
                session.run("key =", line);
                break;
            }
            ++line;
            checkState(session);
            if (sink.tellp() > (1 << 20))
                sink.str("");
        }
        if (!session.closed())
            session.finish();
    } catch (const replay::ScriptError&) {
        // An answer that no dialog took is the script's fault, not the program's.
    }
    return 0;
}
