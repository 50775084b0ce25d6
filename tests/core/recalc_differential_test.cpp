// RecalcTape over the lines' facts against the walk over their text, on many random tapes: the
// same Accumulator bit for bit and the same lines, in every precision mode, on tapes as written
// and after edits that change their lines and blocks. The walk over the text is the recalculation
// as it reads each line: the amount text parsed at every step and every step checked. A
// recalculation that goes on from where an earlier walk stood is checked against it after
// changes at random places, switches of the mode, loads, and Undo and Redo, and right after a
// switch of the mode, when the points of the mode before must not be used.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "amount_bits.h"
#include "core/errors.h"
#include "core/form.h"
#include "core/line_facts.h"
#include "core/number/operation.h"
#include "fake_platform.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::FakePlatform;
using vornel::testing::linesOf;
using vornel::testing::sameBits;

namespace {

// The recalculation that reads each line's text, rewriting as it goes.
Amount recalcOverText(Tape& tape, PrecisionMode precision)
{
    Amount running = 0;
    try {
        char op = '+';
        long i = 0;
        while (i < static_cast<long>(tape.count())) {
            std::string_view line = tape.line(i);
            if (isTotalRule(line))
                break;
            if (line.empty())
                return running;
            std::string_view amountText =
                hasOperatorMark(line) ? line.substr(0, line.size() - 1) : line;
            if (isSubtotalRule(line)) {
                ++i;
                tape.replace(i, FormatTapeLine('=', running, precision));
                amountText = "0";
            }
            const Amount x = ParseAmount(PlainAmountText(amountText));
            running = operationResult(operatorOfMark(op), running, x, precision);
            op = facts::isBareZero(amountText) ? '+' : lineMark(line);
            ++i;
        }
        if (i < static_cast<long>(tape.count()) && isTotalRule(tape.line(i)))
            tape.replace(i + 1, FormatTapeLine('<', running, precision));
    } catch (const VornelError&) {
    }
    return running;
}

// Random tape lines: mostly amount lines in any mode, with cents near the limits of whole cents,
// amounts of no whole cents, huge amounts that overflow, rules, empty lines, odd and long lines.
class LineMaker {
public:
    explicit LineMaker(unsigned seed) : m_random(seed) {}

    std::string line()
    {
        const unsigned pick = below(1000);
        if (pick < 40)
            return std::string(kSubtotalRule);
        if (pick < 50)
            return std::string(kTotalRule);
        if (pick < 53)
            return "";
        if (pick < 60)
            return oddLine();
        if (pick < 65)
            return std::string(below(2) ? 65 : 80 + below(200), "0123456789,. +-"[below(15)]) +
                   mark();
        return FormatTapeLine(mark(), amount(), kPrecisionModes[below(3)]);
    }

    unsigned below(unsigned n) { return static_cast<unsigned>(m_random() % n); }

private:
    char mark()
    {
        const unsigned pick = below(100);
        if (pick < 55)
            return '+';
        if (pick < 80)
            return '-';
        if (pick < 88)
            return '*';
        if (pick < 94)
            return '/';
        return "=< 5x"[below(5)];
    }

    Amount amount()
    {
        const auto cents = [&](std::uint64_t limit) {
            return static_cast<Amount>(static_cast<std::int64_t>(m_random() % limit)) / 100;
        };
        const Amount sign = below(4) == 0 ? -1 : 1;
        switch (below(12)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return sign * cents(1000000);
        case 4:
            return sign * cents(100000000000ULL);
        case 5:
            // Near 10^15, where whole cents stop.
            return sign * (static_cast<Amount>(kWholeCentsBound) - cents(1000000));
        case 6:
            return sign * cents(100000000000000000ULL);
        case 7:
            return sign * static_cast<Amount>(m_random() % 1000) / 3;
        case 8:
            return sign * std::ldexp(static_cast<Amount>(m_random()), -static_cast<int>(below(80)));
        case 9:
            // Past the range of whole cents, and as far as a product overflows.
            return sign * std::pow(10.0L, static_cast<Amount>(below(8) ? 15 + below(300)
                                                                       : 2400 + below(2540)));
        case 10:
            return below(2) ? -0.0L : 0.0L;
        default:
            return sign * static_cast<Amount>(below(100));
        }
    }

    std::string oddLine()
    {
        static const char* const odd[] = {"0*",
                                          "0",
                                          "0,+",
                                          "-0.00 +",
                                          "x = 5",
                                          "+",
                                          "*",
                                          "12.5",
                                          "1.5E+",
                                          "1E5000 *",
                                          "-1E5000",
                                          "1,2,3-",
                                          " 7 /",
                                          "************************ ",
                                          "-------------------------",
                                          "**",
                                          ",5 +",
                                          "5, -",
                                          "1,,2.30 +",
                                          "+5.5 *",
                                          "-,0.0 +",
                                          ".5 +",
                                          "5. +",
                                          "0.001 +",
                                          "- 5 +",
                                          "1234567890123456 +",
                                          "123456789012345.5 +",
                                          "-0 +",
                                          "\t12.5\t+"};
        return odd[below(sizeof odd / sizeof odd[0])];
    }

    std::mt19937_64 m_random;
};

// Line `at` changed: a line inserted there (0), the line replaced (1) or deleted (2).
void changeLine(Tape& tape, LineMaker& maker, unsigned how, long at)
{
    if (how == 0)
        tape.insert(at, maker.line());
    else if (how == 1 && !tape.empty())
        tape.replace(at, maker.line());
    else if (how == 2)
        tape.remove(at);
}

// The facts of every line, one record after the other, whatever the blocks.
std::string factsOf(const Tape& tape)
{
    std::string records;
    for (std::size_t b = 0; b < tape.blockCount(); ++b)
        records += tape.blockFacts(b).records;
    return records;
}

// The facts that the lines of `tape` are given when they are written afresh.
std::string freshFactsOf(const Tape& tape)
{
    Tape fresh;
    for (long i = 0; i < static_cast<long>(tape.count()); ++i)
        fresh.append(tape.line(i));
    return factsOf(fresh);
}

struct Differential : ::testing::Test {
    FakePlatform platform;
    Form& form = *platform.form;

    // Both walks from the same lines in every mode.
    void expectSameWalks(const Tape& tape, const std::string& what)
    {
        for (PrecisionMode mode : kPrecisionModes) {
            SCOPED_TRACE(what + ", mode " + std::to_string(static_cast<int>(mode)));
            form.clickPrecision(mode);
            Tape reference = tape;
            const Amount expected = recalcOverText(reference, mode);
            form.tape() = tape;
            CalculatorState before = form.calculator();
            before.Accumulator = 12345;
            setCalculatorState(form, before);
            form.RecalcTape();
            ASSERT_TRUE(sameBits(form.calculator().Accumulator, expected))
                << form.calculator().Accumulator << " against " << expected;
            ASSERT_EQ(linesOf(form.tape()), linesOf(reference));
            ASSERT_EQ(form.tape().selected(), reference.selected());
            ASSERT_EQ(factsOf(form.tape()), freshFactsOf(form.tape()));
        }
    }
};

TEST_F(Differential, random_tapes_give_the_same_accumulator_and_lines_as_the_walk_over_the_text)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        LineMaker maker(seed);
        // Small blocks of text in some tapes, so that rules and their lines fall on the edges
        // of blocks.
        Tape tape(kTapeViewRows, seed % 3 == 0 ? 120 : std::size_t(-1));
        const unsigned lines = maker.below(seed % 5 == 0 ? 3000 : 200);
        for (unsigned i = 0; i < lines; ++i)
            tape.append(maker.line());
        if (lines > 0 && maker.below(2))
            tape.select(static_cast<long>(maker.below(lines)));
        expectSameWalks(tape, "seed " + std::to_string(seed));
    }
}

// Short tapes whose result is a negative zero, a half, or lies at the edge of 10^15, where the
// integers must give way to the 80-bit walk.
TEST_F(Differential, tapes_at_the_edges_of_the_integers_give_the_same_bits)
{
    const std::vector<std::vector<std::string>> tapes = {
        {"0.40 -", "0.80 +"},
        {"0.40 -", "0.40 +"},
        {"-0.40 +", "0.00 +"},
        {"0.50 -", "1.00 +"},
        {"2.50 -", "5.00 +"},
        {"-0.50 +", "0.01 +"},
        {"0.49 -", "0.98 +"},
        {"999,999,999,999,999.99 +", "0.01 +"},
        {"999,999,999,999,999.99 +", "0.01 -", "0.01 +"},
        {"999,999,999,999,999.50 +", "0.49 +"},
        {"-999,999,999,999,999.99 -", "0.01 +"},
        {"500,000,000,000,000.00 +", "499,999,999,999,999.99 +", "0.01 +", "1.00 -", "2.00 +"},
        {"0.01 -", "0.01 +", "0.00 *", "5.00 +"},
        {"-0.00 +", "-0.00 +"},
        // A negative zero (-0.01 * 0) under "- 0.00" stays one, under "+ 0.00" becomes +0.
        {"0.01 -", "0.02 *", "0.00 -", "0.00 +"},
        {"0.01 -", "0.02 *", "0.00 +", "0.00 +"},
        {"0.01 -", "0.02 *", "0.00 -", "0.00 -", "5.00 +"},
    };
    for (const auto& lines : tapes) {
        Tape tape;
        std::string what;
        for (const auto& l : lines) {
            tape.append(vornel::testing::tapeLine(l));
            what += l + "; ";
        }
        expectSameWalks(tape, what);
    }
}

// Tapes of whole cents under "+" and "-" only, as the calculator writes them in mode "2", with
// subtotal blocks: the walk stays on integers throughout, up to the edge of 10^15.
TEST_F(Differential, long_tapes_of_whole_cents_give_the_same_bits)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937_64 random(seed);
        Tape tape;
        const std::uint64_t limit = seed % 2 ? 100000000 : 30000000000000000ULL;
        for (int i = 0; i < 5000; ++i) {
            const auto cents = static_cast<Amount>(random() % limit);
            tape.append(
                FormatTapeLine(random() % 3 ? '+' : '-', cents / 100, PrecisionMode::TwoDecimals));
            if (random() % 300 == 0) {
                tape.append(kSubtotalRule);
                tape.append("");
            }
        }
        tape.append(kTotalRule);
        tape.append("");
        tape.append(kTotalRule);
        expectSameWalks(tape, "seed " + std::to_string(seed));
    }
}

// The facts follow every change of the lines: inserts, replacements and deletions that split
// and merge blocks, then a walk.
TEST_F(Differential, edited_tapes_give_the_same_accumulator_and_lines)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        LineMaker maker(1000 + seed);
        Tape tape(kTapeViewRows, seed % 2 ? 200 : std::size_t(-1));
        for (unsigned i = 0; i < 1500; ++i)
            tape.append(maker.line());
        for (int edit = 0; edit < 400; ++edit) {
            const long count = static_cast<long>(tape.count());
            const long at =
                count ? static_cast<long>(maker.below(static_cast<unsigned>(count))) : 0;
            switch (const unsigned pick = maker.below(4)) {
            case 0:
            case 1:
            case 2:
                changeLine(tape, maker, pick, at);
                break;
            default:
                if (maker.below(20) == 0)
                    tape.removeFrom(at + 200);
                else
                    tape.append(maker.line());
                break;
            }
        }
        expectSameWalks(tape, "seed " + std::to_string(seed));
    }
}

// A form's tape walked again and again, the walk going on from the points that its earlier
// walks kept, while its lines change anywhere in between: each walk gives what the walk over
// the text gives from the top.
TEST_F(Differential, walks_that_go_on_from_their_points_give_what_walks_from_the_top_give)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LineMaker maker(5000 + seed);
        form.tape() = Tape(kTapeViewRows, seed % 3 == 0 ? 150 : std::size_t(-1));
        Tape& tape = form.tape();
        const auto load = [&](unsigned lines) {
            tape.clear();
            for (unsigned i = 0; i < lines; ++i)
                tape.append(seed % 2
                                ? maker.line()
                                : FormatTapeLine(maker.below(3) ? '+' : '-',
                                                 static_cast<Amount>(maker.below(100000)) / 100,
                                                 PrecisionMode::TwoDecimals));
        };
        load(500 + maker.below(1500));
        for (int op = 0; op < 150; ++op) {
            const long count = static_cast<long>(tape.count());
            const long at =
                count ? static_cast<long>(maker.below(static_cast<unsigned>(count))) : 0;
            // First the lines change by themselves, then only through the commands, whose
            // steps Undo and Redo take back and forth.
            const unsigned pick = op < 75 ? maker.below(7) : 7 + maker.below(6);
            const bool amountLine =
                count && hasOperatorMark(tape.line(at)) && !isSubtotalRule(tape.line(at));
            switch (pick) {
            case 0:
            case 1:
            case 2:
                changeLine(tape, maker, pick, at);
                break;
            case 3:
                tape.append(maker.line());
                break;
            case 4:
                tape.removeFrom(at + static_cast<long>(maker.below(300)));
                break;
            case 5:
                if (maker.below(4) == 0)
                    load(maker.below(1200));
                break;
            case 6:
            case 7:
                form.clickPrecision(kPrecisionModes[maker.below(3)]);
                break;
            case 8:
                if (amountLine) {
                    tape.select(at);
                    platform.showings.push_back(vornel::testing::typing(
                        std::to_string(maker.below(10000)) + (maker.below(2) ? "+" : "-")));
                    maker.below(2) ? form.EditButtonClick() : form.InsertButtonClick();
                }
                break;
            case 9:
                if (count) {
                    tape.select(at);
                    form.DelButtonClick();
                }
                break;
            case 10:
                form.Undo1Click();
                break;
            case 11:
                form.Redo1Click();
                break;
            default:
                if (count)
                    tape.select(at);
                break;
            }
            // Several changes between walks now and then.
            if (maker.below(2) == 0)
                continue;
            Tape reference = tape;
            const Amount expected = recalcOverText(reference, form.precisionMode());
            form.RecalcTape();
            const Amount accumulator = form.calculator().Accumulator;
            ASSERT_TRUE(sameBits(accumulator, expected))
                << "after step " << op << ": " << accumulator << " against " << expected;
            ASSERT_EQ(linesOf(tape), linesOf(reference)) << "after step " << op;
            ASSERT_EQ(tape.selected(), reference.selected()) << "after step " << op;
            ASSERT_EQ(factsOf(tape), freshFactsOf(tape)) << "after step " << op;
        }
    }
}

// The walk's points keep the results of the mode they were walked in, which differ from mode to
// mode on every tape below: right after a switch, an Edit, an Insert or a Delete in the middle
// walks in the new mode and gives what the walk over the text gives in it; its Undo, the Undo of
// the switch and their Redo give the lines and results of each mode again.
TEST_F(Differential, commands_right_after_a_switch_of_the_mode_walk_in_the_new_mode)
{
    // The walk over the text of the lines as they stand: what a command's own recalculation
    // gave when `walked`, and what RecalcTape gives now.
    const auto expectWalk = [&](const std::string& what, bool walked = false) {
        Tape reference = form.tape();
        const Amount expected = recalcOverText(reference, form.precisionMode());
        if (walked) {
            ASSERT_TRUE(sameBits(form.calculator().Accumulator, expected))
                << what << ": " << form.calculator().Accumulator << " against " << expected;
            ASSERT_EQ(linesOf(form.tape()), linesOf(reference)) << what;
            ASSERT_EQ(factsOf(form.tape()), freshFactsOf(form.tape())) << what;
        }
        form.RecalcTape();
        ASSERT_TRUE(sameBits(form.calculator().Accumulator, expected))
            << what << ", walked again: " << form.calculator().Accumulator << " against "
            << expected;
        ASSERT_EQ(linesOf(form.tape()), linesOf(reference)) << what << ", walked again";
    };
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937_64 random(seed);
        // Amounts of no whole units and of a third, so that every mode rounds them apart, with
        // a subtotal block in every few dozen lines and small blocks of text, so that the walk
        // keeps many points.
        Tape tape(kTapeViewRows, seed % 2 ? 300 : 2000);
        for (int i = 0; i < 3000; ++i) {
            const auto cents = static_cast<Amount>(random() % 1000000);
            const Amount amount = random() % 5 == 0 ? cents / 3 : cents / 100;
            tape.append(FormatTapeLine(random() % 3 ? '+' : '-', amount, PrecisionMode::Floating));
            if (random() % 40 == 0) {
                tape.append(kSubtotalRule);
                tape.append("");
            }
        }
        for (PrecisionMode from : kPrecisionModes) {
            for (PrecisionMode to : kPrecisionModes) {
                if (to == from)
                    continue;
                const std::string what = "seed " + std::to_string(seed) + ", mode " +
                                         std::to_string(static_cast<int>(from)) + " to " +
                                         std::to_string(static_cast<int>(to));
                SCOPED_TRACE(what);
                form.clickPrecision(from);
                form.tape() = tape;
                expectWalk("the walk in the mode before");
                const std::vector<std::string> walkedBefore = linesOf(form.tape());
                form.clickPrecision(to);
                // A line in the middle, below many points.
                long at = static_cast<long>(form.tape().count() / 2 + random() % 500);
                while (!hasOperatorMark(form.tape().line(at)) ||
                       isSubtotalRule(form.tape().line(at)))
                    ++at;
                form.tape().select(at);
                switch (random() % 3) {
                case 0:
                    platform.showings.push_back(vornel::testing::typing("12.5*"));
                    form.EditButtonClick();
                    break;
                case 1:
                    platform.showings.push_back(vornel::testing::typing("7.25-"));
                    form.InsertButtonClick();
                    break;
                default:
                    form.DelButtonClick();
                    break;
                }
                expectWalk("the command after the switch", true);
                const std::vector<std::string> walkedAfter = linesOf(form.tape());
                form.Undo1Click();
                form.Undo1Click();
                ASSERT_EQ(form.precisionMode(), from);
                ASSERT_EQ(linesOf(form.tape()), walkedBefore);
                expectWalk("the Undo of the command and of the switch");
                form.Redo1Click();
                form.Redo1Click();
                ASSERT_EQ(form.precisionMode(), to);
                ASSERT_EQ(linesOf(form.tape()), walkedAfter);
                expectWalk("their Redo");
            }
        }
    }
}

} // namespace
