// The tape's blocks at the limit of their 32-bit offsets: a line that would take a block's text
// past it starts a block of its own, and every line stays whole through every edit. A frozen
// view of the lines, read on another thread, keeps them as they stood while the tape changes.
#include <gtest/gtest.h>

#include <cstddef>
#include <future>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/tape.h"
#include "core/tapefile.h"

using vornel::kTapeViewRows;
using vornel::Tape;

namespace {

void expectLines(const Tape& tape, const std::vector<std::string>& expected)
{
    ASSERT_EQ(tape.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(tape.line(static_cast<long>(i)), expected[i]) << "line " << i;
}

// A block limit of 16 bytes: lines of 20 and 40 bytes pass it, lines of 3 do not.
constexpr std::size_t kSmallLimit = 16;

TEST(TapeBlocks, appended_lines_longer_than_a_block_stay_whole)
{
    Tape tape(kTapeViewRows, kSmallLimit);
    std::vector<std::string> model;
    const std::vector<std::string> lines = {
        "abc", std::string(20, 'L'), "def", "ghi", std::string(40, 'M'), std::string(17, 'N'), "",
        "jkl"};
    for (const std::string& line : lines) {
        tape.append(line);
        model.push_back(line);
    }
    expectLines(tape, model);
}

TEST(TapeBlocks, long_lines_inserted_and_replaced_in_the_middle_stay_whole)
{
    Tape tape(kTapeViewRows, kSmallLimit);
    std::vector<std::string> model;
    for (int i = 0; i < 5; ++i) {
        tape.append("l" + std::to_string(i));
        model.push_back("l" + std::to_string(i));
    }
    tape.insert(2, std::string(30, 'I'));
    model.insert(model.begin() + 2, std::string(30, 'I'));
    expectLines(tape, model);
    tape.replace(4, std::string(25, 'R'));
    model[4] = std::string(25, 'R');
    expectLines(tape, model);
    tape.replace(2, "s");
    model[2] = "s";
    expectLines(tape, model);
    tape.insert(0, std::string(18, 'F'));
    model.insert(model.begin(), std::string(18, 'F'));
    tape.insert(1, "x");
    model.insert(model.begin() + 1, "x");
    expectLines(tape, model);
    tape.remove(5);
    model.erase(model.begin() + 5);
    tape.removeFrom(4);
    model.resize(4);
    expectLines(tape, model);
}

// Random edits of short and long lines against a list of strings.
TEST(TapeBlocks, random_edits_across_the_block_limit_match_a_plain_list)
{
    Tape tape(kTapeViewRows, kSmallLimit);
    std::vector<std::string> model;
    std::mt19937 rng(12);
    auto text = [&] {
        const std::size_t length = rng() % 4 == 0 ? 10 + rng() % 30 : rng() % 6;
        return std::string(length, static_cast<char>('a' + rng() % 26));
    };
    for (int step = 0; step < 3000; ++step) {
        const unsigned kind = rng() % 5;
        const long at = model.empty() ? 0 : static_cast<long>(rng() % model.size());
        if (kind == 0 || model.empty()) {
            std::string t = text();
            tape.append(t);
            model.push_back(t);
        } else if (kind == 1) {
            std::string t = text();
            tape.insert(at, t);
            model.insert(model.begin() + at, t);
        } else if (kind == 2) {
            std::string t = text();
            tape.replace(at, t);
            model[static_cast<std::size_t>(at)] = t;
        } else if (kind == 3) {
            tape.remove(at);
            model.erase(model.begin() + at);
        } else if (rng() % 20 == 0) {
            tape.removeFrom(at);
            model.resize(static_cast<std::size_t>(at));
        }
        ASSERT_EQ(tape.count(), model.size()) << "step " << step;
    }
    expectLines(tape, model);
}

// The facts of every line, one record after the other, whatever the blocks.
std::string factsOf(const Tape& tape)
{
    std::string records;
    for (std::size_t b = 0; b < tape.blockCount(); ++b)
        records += tape.blockFacts(b).records;
    return records;
}

// A load makes its blocks at once, with line ends of two bytes (below 64 KiB of text); lines
// appended one by one grow theirs. Both hold the same lines and facts, the load without room to
// spare, and go on doing so through the same edits: lines inserted and replaced past 64 KiB of a
// block's text, blocks split by insertions, lines removed, the end cut off, and the undoing of all
// of it.
TEST(TapeBlocks, loaded_and_appended_blocks_hold_the_same_lines_through_the_same_edits)
{
    std::mt19937 rng(31);
    auto text = [&] {
        switch (rng() % 8) {
        case 0:
            return std::string();
        case 1:
            return std::string(rng() % 3 == 0 ? 40000 : 100 + rng() % 3000, 'x');
        case 2:
            return std::string("------------------------");
        default:
            return std::to_string(rng() % 100000) + "." + std::to_string(10 + rng() % 90) + " " +
                   "+-*/="[rng() % 5];
        }
    };
    std::vector<std::string> model;
    std::string file;
    for (int i = 0; i < 3000; ++i) {
        model.push_back(text());
        file += model.back() + "\r\n";
    }
    // A small buffer, so that batches end before a block is full.
    Tape loaded;
    vornel::TapeFileReader reader(std::string_view(file), 4096);
    loaded.appendLinesFrom(reader);
    Tape appended;
    for (const std::string& line : model)
        appended.append(line);
    expectLines(loaded, model);
    EXPECT_EQ(factsOf(loaded), factsOf(appended));
    EXPECT_LT(loaded.memoryUsed(), appended.memoryUsed());

    const std::vector<std::string> before = model;
    loaded.recordChanges();
    for (int step = 0; step < 1500; ++step) {
        const unsigned kind = rng() % 8;
        const long at = model.empty() ? 0 : static_cast<long>(rng() % model.size());
        const std::string t = text();
        const long cutFrom = at + static_cast<long>(model.size()) / 2;
        const bool cut = rng() % 2 == 0;
        for (Tape* tape : {&loaded, &appended})
            if (kind <= 2 || model.empty())
                tape->insert(at, t);
            else if (kind <= 5)
                tape->replace(at, t);
            else if (kind == 6)
                tape->remove(at);
            else if (cut)
                tape->removeFrom(cutFrom);
        if (kind <= 2 || model.empty())
            model.insert(model.begin() + at, t);
        else if (kind <= 5)
            model[static_cast<std::size_t>(at)] = t;
        else if (kind == 6)
            model.erase(model.begin() + at);
        else if (cut && static_cast<std::size_t>(cutFrom) < model.size())
            model.resize(static_cast<std::size_t>(cutFrom));
        ASSERT_EQ(loaded.count(), model.size()) << "step " << step;
        if (step % 100 == 0) {
            ASSERT_NO_FATAL_FAILURE(expectLines(loaded, model)) << "step " << step;
            ASSERT_EQ(factsOf(loaded), factsOf(appended)) << "step " << step;
        }
    }
    expectLines(loaded, model);
    expectLines(appended, model);
    EXPECT_EQ(factsOf(loaded), factsOf(appended));
    loaded.undo(loaded.takeChanges());
    expectLines(loaded, before);
}

// Views frozen now and then during random edits, each read on a thread of its own while the
// edits go on, hold the lines as they stood when frozen.
TEST(TapeBlocks, a_frozen_view_read_on_another_thread_keeps_the_lines_as_they_stood)
{
    Tape tape(kTapeViewRows, 64);
    std::vector<std::string> model;
    std::mt19937 rng(5);
    std::vector<std::pair<std::vector<std::string>, std::future<std::vector<std::string>>>> views;
    for (int step = 0; step < 4000; ++step) {
        const long at = model.empty() ? 0 : static_cast<long>(rng() % model.size());
        const std::string t(rng() % 12, static_cast<char>('a' + rng() % 26));
        switch (model.empty() ? 0 : rng() % 4) {
        case 0:
            tape.append(t);
            model.push_back(t);
            break;
        case 1:
            tape.insert(at, t);
            model.insert(model.begin() + at, t);
            break;
        case 2:
            tape.replace(at, t);
            model[static_cast<std::size_t>(at)] = t;
            break;
        default:
            tape.remove(at);
            model.erase(model.begin() + at);
        }
        if (step % 250 == 0)
            views.emplace_back(model, std::async(std::launch::async, [frozen = tape.frozen()] {
                                   std::vector<std::string> lines;
                                   frozen.forEachLine(
                                       [&](std::string_view l) { lines.emplace_back(l); });
                                   return lines;
                               }));
    }
    ASSERT_EQ(views.size(), 16U);
    for (auto& [expected, read] : views)
        EXPECT_EQ(read.get(), expected);
}

// Labelled slow: the tape holds a little over 4 GiB of text.
TEST(TapeBlocksSlow, lines_past_4_gib_of_text_stay_whole)
{
    const std::string half((std::size_t{1} << 31) + 1, 'h');
    Tape tape;
    tape.append(half);
    tape.append(half);
    tape.append("x");
    ASSERT_EQ(tape.count(), 3u);
    EXPECT_EQ(tape.line(0).size(), half.size());
    EXPECT_EQ(tape.line(1).size(), half.size());
    EXPECT_EQ(tape.line(1).find_first_not_of('h'), std::string_view::npos);
    EXPECT_EQ(tape.line(2), "x");
    tape.remove(0);
    EXPECT_EQ(tape.line(1), "x");
}

} // namespace
