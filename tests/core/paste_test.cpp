// Pasting amounts from other programs, through the replay session's clipboard: Ctrl+V into the
// entry field and Edit > Paste amounts. A "," or a space counts only where it groups thousands,
// Paste amounts keys every line into an empty entry and puts back what was typed there, and its
// error names the faulty line as it reads, control characters shown as "?".
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "session.h"
#include "tape_lines.h"

namespace {

using namespace std::string_literals;
using vornel::testing::expand;
using vornel::testing::linesOf;

class Paste {
public:
    Paste() : m_session(m_out) {}

    // Runs a line of a script and gives what it printed.
    std::string run(const std::string& line)
    {
        const std::size_t from = m_out.str().size();
        m_session.run(line, ++m_lines);
        return m_out.str().substr(from);
    }
    // Puts `text` on the clipboard and chooses Edit > Paste amounts: the error box's text, or "".
    std::string pasteAmounts(const std::string& text)
    {
        m_session.setClipboardText(text);
        const std::string printed = run("menu PasteAmounts1");
        const std::string error = "error: ";
        if (printed.rfind(error, 0) != 0)
            return printed;
        // The box adds the final ".".
        return printed.substr(error.size(), printed.size() - error.size() - 2);
    }
    void paste(const std::string& text)
    {
        m_session.setClipboardText(text);
        run("paste");
    }
    const vornel::replay::Session& session() const { return m_session; }
    std::vector<std::string> tape() const { return linesOf(m_session.form().tape()); }

private:
    std::ostringstream m_out;
    vornel::replay::Session m_session;
    int m_lines = 0;
};

struct PasteCase {
    std::string clipboard;
    std::optional<std::string> entry; // none: refused, the entry left empty
};
void PrintTo(const PasteCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.clipboard);
}

class PasteIntoEntryTable : public ::testing::TestWithParam<PasteCase> {};

TEST_P(PasteIntoEntryTable, types_a_single_amount_with_its_thousands_separators_dropped)
{
    Paste p;
    p.paste(GetParam().clipboard);
    EXPECT_EQ(p.session().entryText(), GetParam().entry.value_or(""));
    EXPECT_EQ(p.session().form().calculator().EntryTyped, GetParam().entry.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, PasteIntoEntryTable,
    ::testing::Values(PasteCase{"1,234.50", "1234.50"}, PasteCase{" 1 234.50\t", "1234.50"},
                      PasteCase{"-12,345", "-12345"}, PasteCase{"\r\n7,000\r\n", "7000"},
                      PasteCase{"12\n\n", "12"}, PasteCase{"\n 12 \n", "12"}, PasteCase{".5", ".5"},
                      // Decimal commas and blanks that group nothing: no amount, never 150 or 12.
                      PasteCase{"1,50", std::nullopt}, PasteCase{"2,25", std::nullopt},
                      PasteCase{"12,34", std::nullopt}, PasteCase{"1,2345", std::nullopt},
                      PasteCase{"1 2", std::nullopt}, PasteCase{"- 5", std::nullopt},
                      PasteCase{"1,234 567", std::nullopt},
                      // A line break inside, control characters, no digit.
                      PasteCase{"7\n8", std::nullopt}, PasteCase{"7\r8", std::nullopt},
                      PasteCase{"\x01"
                                "5",
                                std::nullopt},
                      PasteCase{"", std::nullopt}, PasteCase{"\n", std::nullopt},
                      PasteCase{"-", std::nullopt}));

struct AmountsCase {
    std::string clipboard;
    std::string error;
    std::vector<std::string> tape; // as `expand` writes them
};
void PrintTo(const AmountsCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.clipboard);
}

class PasteAmountsTable : public ::testing::TestWithParam<AmountsCase> {};

TEST_P(PasteAmountsTable, keys_every_line_or_names_the_faulty_one_and_keys_nothing)
{
    Paste p;
    EXPECT_EQ(p.pasteAmounts(GetParam().clipboard), GetParam().error);
    EXPECT_EQ(p.tape(), expand(GetParam().tape));
    EXPECT_EQ(p.session().entryText(), "");
}

const std::string kForty(40, 'x');

INSTANTIATE_TEST_SUITE_P(
    Clipboards, PasteAmountsTable,
    ::testing::Values(
        AmountsCase{"10\n 1,000.50 \n\n-2.25\n", "", {"10.00 +", "1,000.50 +", "-2.25 +"}},
        AmountsCase{"1\r\n2\r3\n4", "", {"1.00 +", "2.00 +", "3.00 +", "4.00 +"}},
        AmountsCase{"\t \n1 234\t\n", "", {"1,234.00 +"}},
        // A spreadsheet column with decimal commas is refused, not keyed as 150 and 225.
        AmountsCase{"1,50\n2,25", "Line 1 is not an amount: 1,50", {}},
        AmountsCase{"7\n1 2", "Line 2 is not an amount: 1 2", {}},
        AmountsCase{"7\n- 5", "Line 2 is not an amount: - 5", {}},
        // Lines are counted with the blank ones; CR LF is one line break.
        AmountsCase{"1\r\n\r\n \t\r\nabc", "Line 4 is not an amount: abc", {}},
        // Control characters are text, shown as "?"; only spaces and TABs make a line blank.
        AmountsCase{"1\n\x01\x02\n3", "Line 2 is not an amount: ??", {}},
        AmountsCase{"1\n \tab\x7f\x1b"
                    "c\t \n",
                    "Line 2 is not an amount: ab??c",
                    {}},
        AmountsCase{"\f", "Line 1 is not an amount: ?", {}},
        // Cut after 40 characters, a UTF-8 sequence being one character.
        AmountsCase{kForty, "Line 1 is not an amount: " + kForty, {}},
        AmountsCase{kForty + "y", "Line 1 is not an amount: " + kForty + "...", {}},
        AmountsCase{std::string(39, 'x') + "\xc3\xa9yy",
                    "Line 1 is not an amount: " + std::string(39, 'x') + "\xc3\xa9...",
                    {}},
        AmountsCase{[] {
                        std::string s;
                        for (int i = 0; i < 41; ++i)
                            s += "\xe2\x82\xac";
                        return s;
                    }(),
                    [] {
                        std::string s = "Line 1 is not an amount: ";
                        for (int i = 0; i < 40; ++i)
                            s += "\xe2\x82\xac";
                        return s + "...";
                    }(),
                    {}},
        AmountsCase{"1\n" + std::string(39, 'x') + "\xf0\x9f\x98\x80z",
                    "Line 2 is not an amount: " + std::string(39, 'x') + "\xf0\x9f\x98\x80...",
                    {}},
        // The entry refuses the line: everything keyed before it is taken back.
        AmountsCase{"10\n20\n3.456", "Line 3 is not an amount the entry takes: 3.456", {}},
        AmountsCase{"1\n1234567890123456789",
                    "Line 2 is not an amount the entry takes: 1234567890123456789",
                    {}},
        // Every line is checked to be an amount before the entry is asked.
        AmountsCase{"1\n3.456\nabc", "Line 3 is not an amount: abc", {}}));

// What the user typed stays in the entry, as typed, and no line is joined to it.
TEST(PasteAmounts, keys_the_lines_into_an_empty_entry_and_puts_back_what_was_typed)
{
    Paste p;
    p.run("keys 12");
    p.run("caret 0 1");
    EXPECT_EQ(p.pasteAmounts("3\n4"), "");
    EXPECT_EQ(p.tape(), expand({"3.00 +", "4.00 +"}));
    EXPECT_EQ(p.session().entryText(), "12");
    EXPECT_EQ(p.session().entryCaret(), 0u);
    EXPECT_EQ(p.session().entrySelection(), 1u);
    EXPECT_TRUE(p.session().form().calculator().EntryTyped);
    p.run("caret 2 0");
    p.run("keys +");
    EXPECT_EQ(p.tape(), expand({"3.00 +", "4.00 +", "12.00 +"}));
    EXPECT_EQ(p.session().form().calculator().Accumulator, 19);
}

TEST(PasteAmounts, keys_negative_lines_after_a_typed_sign_and_puts_the_sign_back)
{
    Paste p;
    p.run("keys -");
    EXPECT_EQ(p.pasteAmounts("-3\n5"), "");
    EXPECT_EQ(p.tape(), expand({"-3.00 +", "5.00 +"}));
    EXPECT_EQ(p.session().entryText(), "-");
}

TEST(PasteAmounts, a_refused_paste_leaves_the_typed_entry_and_makes_no_step)
{
    Paste p;
    p.run("keys 7+12");
    const std::size_t depth = p.session().form().history().undoDepth();
    EXPECT_EQ(p.pasteAmounts("3\n4,5"), "Line 2 is not an amount: 4,5");
    EXPECT_EQ(p.pasteAmounts(" \n\t\n"), "");
    EXPECT_EQ(p.tape(), expand({"7.00 +"}));
    EXPECT_EQ(p.session().entryText(), "12");
    EXPECT_TRUE(p.session().form().calculator().EntryTyped);
    EXPECT_EQ(p.session().form().history().undoDepth(), depth);
}

TEST(PasteAmounts, is_one_step_that_undo_takes_back_with_the_entry_as_typed)
{
    Paste p;
    p.run("keys 12");
    EXPECT_EQ(p.pasteAmounts("3\n4"), "");
    p.run("menu Undo1");
    EXPECT_EQ(p.tape(), std::vector<std::string>{});
    EXPECT_EQ(p.session().entryText(), "12");
    EXPECT_TRUE(p.session().form().calculator().EntryTyped);
    p.run("menu Redo1");
    EXPECT_EQ(p.tape(), expand({"3.00 +", "4.00 +"}));
    EXPECT_EQ(p.session().entryText(), "12");
}

} // namespace
