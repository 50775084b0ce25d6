// The records that the window's commands hand to the journal: after every journaled command of a
// random session, the records rebuilt onto an empty tape give the window's lines and the state
// beside them; a command that is no step hands over nothing, and an Edit near the top of a long
// tape hands over a record of its own size, not the subtotals the recalculation rewrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/form.h"
#include "core/journal/session_rebuild.h"
#include "script_maker.h"
#include "session.h"

namespace {

using namespace vornel;

class KeptJournal : public Journal {
public:
    void append(std::string payload) override { records.push_back(std::move(payload)); }
    bool wantsSnapshot() const override { return false; }
    void compact(std::string) override {}
    bool reopen(std::size_t, Tape&, journal::BesideLines&) override { return false; }

    std::vector<std::string> records;
};

journal::Rebuilt rebuilt(const KeptJournal& kept, Tape& tape)
{
    const std::vector<std::string_view> views(kept.records.begin(), kept.records.end());
    return journal::rebuild(
        views, tape, [](Tape& t, PrecisionMode precision) { recalculateTape(t, precision); });
}

std::vector<std::string> linesOf(const Tape& tape)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < tape.count(); ++i)
        lines.emplace_back(tape.line(static_cast<long>(i)));
    return lines;
}

vornel::testing::ScriptMix journalMix()
{
    using vornel::testing::ScriptAction;
    return {{{ScriptAction::Typing, 3},
             {ScriptAction::Key, 3},
             {ScriptAction::Click, 2},
             {ScriptAction::Menu, 2},
             {ScriptAction::Precision, 1},
             {ScriptAction::Select, 1},
             {ScriptAction::Caret, 1},
             {ScriptAction::EditCommand, 2},
             {ScriptAction::Clipboard, 2}},
            {},
            {},
            {}};
}

} // namespace

TEST(JournalSteps, the_records_rebuilt_give_the_window_after_every_journaled_command)
{
    int compared = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::ostringstream out;
        replay::Session session(out);
        KeptJournal kept;
        session.setJournal(&kept);
        std::string script;
        std::size_t recordsBefore = 0;
        bool journaled = false;
        int line = 0;
        auto play = [&](const std::string& text) {
            recordsBefore = kept.records.size();
            session.run(text, ++line);
            script += text + "\n";
            // A `keys` line may type on after the operator it committed.
            journaled = kept.records.size() > recordsBefore && text.rfind("key", 0) != 0;
            if (journaled)
                EXPECT_EQ(kept.records.size(), recordsBefore + 1) << "one record a command";
            return true;
        };
        vornel::testing::SeededChoices choices(seed);
        vornel::testing::ScriptMaker maker(choices, session, play, journalMix());
        for (int n = 0; n < 60 && !maker.stopped(); ++n) {
            maker.action();
            SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + script);
            Tape tape;
            const journal::Rebuilt r = rebuilt(kept, tape);
            ASSERT_EQ(r.recordsUsed, kept.records.size());
            ASSERT_EQ(linesOf(tape), linesOf(session.form().tape()));
            if (journaled) {
                ++compared;
                ASSERT_TRUE(r.beside.sameAs(session.form().besideLines()));
            }
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(JournalSteps, typing_and_commands_that_change_nothing_hand_over_nothing)
{
    std::ostringstream out;
    replay::Session session(out);
    KeptJournal kept;
    session.setJournal(&kept);
    int line = 0;
    const std::size_t start = kept.records.size();
    for (const char* text : {"keys 12.5", "caret 1", "click EditButton"})
        session.run(text, ++line);
    EXPECT_EQ(kept.records.size(), start);
    session.run("menu Undo1", ++line);
    EXPECT_EQ(kept.records.size(), start + 1) << "Undo is journaled with nothing to undo";
    Tape tape;
    EXPECT_EQ(rebuilt(kept, tape).beside.entryText, "12.5");
}

// Every tenth line a subtotal: an Edit of the second line rewrites every subtotal below it, which
// the record leaves to the recalculation.
TEST(JournalSteps, an_edit_near_the_top_of_a_long_tape_hands_over_a_record_of_its_own_size)
{
    std::ostringstream out;
    replay::Session session(out);
    int line = 0;
    for (int block = 0; block < 500; ++block)
        session.run("keys 1+2+3+4+5+6+7+8+\n", ++line);
    ASSERT_EQ(session.form().tape().count(), 4000U);
    KeptJournal kept;
    session.setJournal(&kept);
    session.run("select 1", ++line);
    session.run("editform 9 Enter", ++line);
    const std::size_t before = kept.records.size();
    session.run("click EditButton", ++line);
    ASSERT_EQ(kept.records.size(), before + 1);
    EXPECT_LT(kept.records.back().size(), 120U);
    Tape tape;
    rebuilt(kept, tape);
    EXPECT_EQ(linesOf(tape), linesOf(session.form().tape()));
}

// A load appends its lines in whole blocks: each reaches the record, and Undo of it too.
TEST(JournalSteps, a_load_and_its_undo_hand_over_every_line)
{
    const std::string file = ::testing::TempDir() + "journal-steps-load.tap";
    {
        std::ofstream out(file, std::ios::binary);
        for (int n = 0; n < 2000; ++n)
            out << "                 " << (n % 90 + 10) << ".00 +\r\n";
    }
    std::ostringstream out;
    replay::Session session(out);
    KeptJournal kept;
    session.setJournal(&kept);
    int line = 0;
    for (const std::string& text :
         std::vector<std::string>{"keys 5+6+", "openfile " + file, "menu Load1", "keys 7+"}) {
        session.run(text, ++line);
        Tape tape;
        rebuilt(kept, tape);
        ASSERT_EQ(linesOf(tape), linesOf(session.form().tape())) << text;
    }
    ASSERT_EQ(session.form().tape().count(), 2001U);
    for (const char* text : {"menu Undo1", "menu Undo1", "menu Redo1"}) {
        session.run(text, ++line);
        Tape tape;
        rebuilt(kept, tape);
        ASSERT_EQ(linesOf(tape), linesOf(session.form().tape())) << text;
    }
    std::remove(file.c_str());
}
