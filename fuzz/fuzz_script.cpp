// Any sequence of valid vornel-replay actions, the bytes choosing each action and its argument
// through the tests' script maker, with loads of files whose content comes from the input: no
// crash, and the state after every action self-consistent.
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
#include "script_maker.h"
#include "session.h"

using vornel::testing::check;

namespace {

void checkState(const vornel::replay::Session& s)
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
void checkDump(const std::string& out, const vornel::replay::Session& s)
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
    using vornel::testing::ScriptAction;
    std::ostringstream sink;
    vornel::replay::Session session(sink);
    int lineNumber = 0;
    // Each line is played and the state checked after it; a dumped state block is checked
    // against the state it was printed from. A line the script reader refuses ends the input:
    // an answer that no dialog took is the script's fault, not the program's.
    auto play = [&](const std::string& line) {
        const bool dump = line == "dump";
        if (dump)
            sink.str("");
        try {
            session.run(line, ++lineNumber);
        } catch (const vornel::replay::ScriptError&) {
            return false;
        }
        if (dump)
            checkDump(sink.str(), session);
        checkState(session);
        if (sink.tellp() > (1 << 20))
            sink.str("");
        return true;
    };
    vornel::testing::ByteChoices choices(data, size);
    vornel::testing::ScriptMaker maker(choices, session, play,
                                       {{{ScriptAction::Typing, 5},
                                         {ScriptAction::Key, 3},
                                         {ScriptAction::Click, 2},
                                         {ScriptAction::Menu, 1},
                                         {ScriptAction::Precision, 1},
                                         {ScriptAction::Columns, 1},
                                         {ScriptAction::Select, 1},
                                         {ScriptAction::Caret, 1},
                                         {ScriptAction::EditCommand, 1},
                                         {ScriptAction::Search, 1},
                                         {ScriptAction::Save, 1},
                                         {ScriptAction::Load, 1},
                                         {ScriptAction::Print, 1},
                                         {ScriptAction::Dump, 1},
                                         {ScriptAction::Clipboard, 1},
                                         {ScriptAction::Restart, 1}},
                                        {dir + "/out.tap"},
                                        {},
                                        dir + "/in.tap"});
    maker.emit("port lpt1 " + dir + "/lpt1.out");
    while (!choices.usedUp() && !maker.stopped())
        maker.action();
    if (!maker.stopped()) {
        try {
            session.finish();
        } catch (const vornel::replay::ScriptError&) {
        }
    }
    return 0;
}
