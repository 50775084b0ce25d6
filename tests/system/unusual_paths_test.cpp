// vornel-replay meeting FIFOs where a tape file or a port should be: a load of a FIFO and a print
// to a FIFO that no one reads end at once with the error box, instead of freezing the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "run_program.h"
#include "test_files.h"

using namespace std::chrono_literals;

namespace {

struct Row {
    const char* what;
    std::string script;
    std::string output;
    friend void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }
};

class ReplayMeetsAFifo : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(ReplayMeetsAFifo, the_error_box_shows_at_once)
{
    vornel::testing::TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.path("pipe.tap").c_str(), 0600), 0);
    folder.write("run.script", GetParam().script);
    auto run = vornel::testing::runProgram({VORNEL_REPLAY, "run.script"}, folder.path(), {}, 20s);
    EXPECT_EQ(run.status, "exit 0") << run.err;
    EXPECT_EQ(run.out, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReplayMeetsAFifo,
    ::testing::Values(Row{"load_of_a_fifo",
                          "keys 5+\nopenfile pipe.tap\nclick LoadButton\nsay loaded\n",
                          "dialog OpenDialog1 ok\nerror: File access denied.\nloaded\n"},
                      Row{"print_to_a_fifo_that_no_one_reads",
                          "keys 5+\nport lpt1 pipe.tap\nclick btnPrint\nsay printed\n",
                          "error: I/O error 6.\nprinted\n"}),
    [](const auto& info) { return std::string(info.param.what); });
