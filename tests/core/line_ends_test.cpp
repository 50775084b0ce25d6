// The line ends of a block: two bytes each until one passes 16 bits, the same values either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/line_ends.h"

using namespace vornel;

namespace {

void expectSame(const LineEnds& ends, const std::vector<std::uint32_t>& model)
{
    ASSERT_EQ(ends.size(), model.size());
    EXPECT_EQ(ends.empty(), model.empty());
    for (std::size_t k = 0; k < model.size(); ++k)
        ASSERT_EQ(ends[k], model[k]) << "end " << k;
    EXPECT_GE(ends.bytes(), model.size() * (ends.wide() ? 4 : 2));
}

// Ends made at once keep two bytes each up to 65,535 and four from 65,536.
TEST(LineEnds, ends_made_at_once_take_two_bytes_while_the_last_fits_in_16_bits)
{
    struct Case {
        std::vector<std::uint32_t> ends;
        bool wide;
    };
    const Case cases[] = {
        {{}, false},
        {{0, 0, 0}, false},
        {{10, 20, 65535}, false},
        {{10, 20, 65536}, true},
        {{0xffffffffu}, true},
    };
    for (const Case& c : cases) {
        LineEnds ends;
        ends.assign(c.ends.data(), c.ends.size());
        EXPECT_EQ(ends.wide(), c.wide) << c.ends.size() << " ends";
        expectSame(ends, c.ends);
        EXPECT_EQ(ends.bytes(), c.ends.size() * (c.wide ? 4 : 2));
    }
}

// Inserting, moving, erasing and cutting ends, as the edits of a block do, gives the values a
// plain array of 32-bit ends gives, across the change to four bytes; values wrap modulo 2^32 as
// the cut end of a block's only line does.
TEST(LineEnds, edits_give_the_values_of_32_bit_ends)
{
    std::mt19937 random(7);
    for (int run = 0; run < 200; ++run) {
        LineEnds ends;
        std::vector<std::uint32_t> model;
        bool passed16Bits = false;
        for (int step = 0; step < 60; ++step) {
            const unsigned what = random() % 5;
            // Lines of up to 4 KiB, now and then one of 40 KiB, so that the text passes 64 KiB.
            const std::uint32_t length = random() % 8 == 0 ? 40000 : random() % 4096;
            if (what <= 1 || model.empty()) {
                // A line inserted at k: its start is the end before it.
                const std::size_t k = random() % (model.size() + 1);
                const std::uint32_t at = k == 0 ? 0 : model[k - 1];
                ends.insert(k, at);
                model.insert(model.begin() + static_cast<long>(k), at);
                ends.add(k, length);
                for (std::size_t j = k; j < model.size(); ++j)
                    model[j] += length;
            } else if (what == 2) {
                // A line replaced by one of another length.
                const std::size_t k = random() % model.size();
                const std::uint32_t begin = k == 0 ? 0 : model[k - 1];
                const std::int64_t delta = static_cast<std::int64_t>(begin + length) - model[k];
                ends.add(k, delta);
                for (std::size_t j = k; j < model.size(); ++j)
                    model[j] = static_cast<std::uint32_t>(model[j] + delta);
            } else if (what == 3) {
                // A line removed.
                const std::size_t k = random() % model.size();
                const std::uint32_t size = model[k] - (k == 0 ? 0 : model[k - 1]);
                ends.erase(k);
                model.erase(model.begin() + static_cast<long>(k));
                ends.add(k, -static_cast<std::int64_t>(size));
                for (std::size_t j = k; j < model.size(); ++j)
                    model[j] -= size;
            } else {
                const std::size_t n = random() % (model.size() + 1);
                ends.truncate(n);
                model.resize(n);
            }
            passed16Bits = passed16Bits || (!model.empty() && model.back() > 0xffff);
            ASSERT_NO_FATAL_FAILURE(expectSame(ends, model)) << "run " << run << " step " << step;
            // Once four bytes, always four; two as long as no end has passed 16 bits.
            ASSERT_EQ(ends.wide(), passed16Bits) << "run " << run << " step " << step;
        }
    }
}

TEST(LineEnds, the_end_of_a_line_past_4_GiB_wraps_as_a_32_bit_end_does)
{
    LineEnds ends;
    ends.push_back(5); // a line of 4 GiB and 5 bytes, cut to 32 bits
    ends.add(0, -std::int64_t{10});
    EXPECT_TRUE(ends.wide());
    EXPECT_EQ(ends[0], static_cast<std::uint32_t>(5 - 10));
}

} // namespace
