// Any sequence of valid vornel-replay actions, the bytes choosing each action and its argument,
// with loads of files whose content comes from the input: no crash, and the state after every
// action self-consistent.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/tape.h"
#include "session.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const char* const kButtons[] = {
    "btn0", "btn1", "btn5", "btn9", "btnDecimal", "btnPlus", "btnMinus", "btnMultiply",
    "btnDivide", "btnEnter", "ItogButton", "SpaceButton", "btnClear", "btnBackSpace",
    "ClearTapeButton", "RewindButton", "EditButton", "InsertButton", "DelButton", "SaveButton",
    "LoadButton", "btnPrint",
};
const char* const kMenus[] = {"Insert1", "Edit2", "Delete1", "Search1", "Searchagain1", "Rewind1",
                              "CleearTape1", "Load1", "Save1", "Print1"};
const char kKeys[] = "0123456789.+-*/=E,a";

void checkState(const replay::Session& s)
{
    const vornel::Form& f = s.form();
    const vornel::Tape& t = f.tape();
    check(t.selected() >= -1 && t.selected() < static_cast<long>(t.count()));
    long maxTop = std::max(0L, static_cast<long>(t.count()) - t.viewRows());
    check(t.top() >= 0 && t.top() <= maxTop);
    check(s.entryCaret() + s.entrySelection() <= s.entryText().size());
    check(s.keypadEnabled() == !f.TapeClosed);
    check(f.PendingOp == 0 || vornel::IsOperatorChar(f.PendingOp));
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
            case 0: case 1: case 2: case 3: case 4:
                session.run(std::string("key ") + kKeys[next() % (sizeof kKeys - 1)], line);
                break;
            case 5: session.run("key Enter", line); break;
            case 6: session.run("key Space", line); break;
            case 7: session.run("key Backspace", line); break;
            case 8:
                session.run(std::string("click ") + kButtons[next() % std::size(kButtons)], line);
                break;
            case 9: session.run("precision " + std::to_string(next() % 3), line); break;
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
                    const char* const toks[] = {"12.5", "Enter", "Minus", "Esc", "Delete", "Home", "7", "Plus"};
                    for (unsigned k = 0; k < count; ++k)
                        tokens += std::string(" ") + toks[next() % 8];
                    tokens += " Enter";
                    session.run(tokens, line);
                    session.run(std::string("menu ") + kMenus[next() % 4], line);
                } else if (which == 1) {
                    // A file whose bytes are the next chunk of the input.
                    std::size_t len = std::min<std::size_t>(next() * 4, size - i);
                    std::ofstream(dir + "/in.tap", std::ios::binary)
                        .write(reinterpret_cast<const char*>(data + i), static_cast<std::streamsize>(len));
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
                session.run(std::string("menu ") + kMenus[next() % std::size(kMenus)], line);
                break;
            case 13: {
                std::size_t len = session.entryText().size();
                std::size_t p = len ? next() % (len + 1) : 0;
                session.run("caret " + std::to_string(p) + " " + std::to_string(len - p ? next() % (len - p + 1) : 0), line);
                break;
            }
            case 14: session.run("dump", line); break;
            default: session.run("key =", line); break;
            }
            ++line;
            checkState(session);
        }
        if (!session.closed())
            session.finish();
    } catch (const replay::ScriptError&) {
        // An answer that no dialog took is the script's fault, not the program's.
    }
    return 0;
}
