// Printing: the printed text in one, three and four columns, the bytes that reach a port, the
// print dialog and the information box, and a tape left as it was after a print that succeeds
// or fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/form.h"
#include "core/print_text.h"
#include "core/sys/port_device.h"
#include "expect_error.h"
#include "fake_platform.h"
#include "tape_lines.h"

using namespace vornel;
using vornel::testing::errorOf;
using vornel::testing::FakePlatform;
using vornel::testing::linesOf;

namespace {

// The control bytes expected ahead of the heading on a port, as one write of their own. None of
// them is zero, so building the string from a literal keeps them all.
const std::string kSetup = "\x1B\x40\x1B\x50\x12\x1B\x78\x30\x1B\x32\x1B\x4D";

// Each line's text is its own index, so a printed cell shows which tape line landed there.
Tape tapeOf(int n)
{
    Tape t;
    for (int i = 0; i < n; ++i)
        t.append("L" + std::to_string(i));
    return t;
}

// Keeps the boundaries between the pieces as well as their bytes. Each view is copied into a
// string, so the result doesn't depend on how long the writer keeps its buffer.
std::vector<std::string> piecesOf(const Tape& tape, int columns, bool epson)
{
    std::vector<std::string> pieces;
    writePrintedTape(tape, columns, epson, [&](std::string_view p) { pieces.emplace_back(p); });
    return pieces;
}

std::string textOf(const Tape& tape, int columns, bool epson = false)
{
    std::string all;
    for (const auto& p : piecesOf(tape, columns, epson))
        all += p;
    return all;
}

// `body` is just what stands between the heading and the closing lines; the test adds those
// itself.
struct LayoutCase {
    int lines;
    int columns;
    std::string body;
};

class PrintedLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrintedLayout, body_in_one_three_and_four_columns)
{
    const LayoutCase& c = GetParam();
    EXPECT_EQ(textOf(tapeOf(c.lines), c.columns),
              "By calculator\r\n\r\n" + c.body + "\r\nEnd of tape\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    PrintedText, PrintedLayout,
    ::testing::Values(LayoutCase{0, 1, ""}, LayoutCase{0, 3, ""}, LayoutCase{0, 4, ""},
                      LayoutCase{2, 1, "L0\r\nL1\r\n"}, LayoutCase{1, 3, "| L0  |   |   | \r\n"},
                      LayoutCase{3, 3, "| L0  | L1  | L2  | \r\n"},
                      // Two rows: the third column holds lines 4 and 5, which do not exist.
                      LayoutCase{4, 3,
                                 "| L0  | L2  |   | \r\n"
                                 "| L1  | L3  |   | \r\n"},
                      LayoutCase{7, 3,
                                 "| L0  | L3  | L6  | \r\n"
                                 "| L1  | L4  |   | \r\n"
                                 "| L2  | L5  |   | \r\n"},
                      LayoutCase{1, 4, "| L0  |   |   |   | \r\n"},
                      LayoutCase{8, 4,
                                 "| L0  | L2  | L4  | L6  | \r\n"
                                 "| L1  | L3  | L5  | L7  | \r\n"},
                      LayoutCase{9, 4,
                                 "| L0  | L3  | L6  |   | \r\n"
                                 "| L1  | L4  | L7  |   | \r\n"
                                 "| L2  | L5  | L8  |   | \r\n"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ, so the pair of lines and columns may stand only once in the table.
        return std::to_string(info.param.lines) + "_lines_in_" +
               std::to_string(info.param.columns) + "_columns";
    });

TEST(PrintedText, lines_print_unchanged_and_cells_are_not_widened)
{
    Tape t;
    t.append("                 12.50 +");
    t.append("------------------------");
    t.append("                 12.50 =");
    t.append("x");
    t.append("");
    EXPECT_EQ(textOf(t, 1), "By calculator\r\n\r\n"
                            "                 12.50 +\r\n"
                            "------------------------\r\n"
                            "                 12.50 =\r\n"
                            "x\r\n"
                            "\r\n"
                            "\r\nEnd of tape\r\n");
    EXPECT_EQ(textOf(t, 3), "By calculator\r\n\r\n"
                            "|                  12.50 +  |                  12.50 =  |   | \r\n"
                            "| ------------------------  | x  |   | \r\n"
                            "\r\nEnd of tape\r\n");
}

TEST(PrintedText, pieces_are_the_setup_string_each_cell_and_each_line_end)
{
    // In several columns a row takes one piece more than it has cells: the first cell brings the
    // leading "| " with it, and the line end comes alone. In one column the text and its line end
    // are a single piece. The failure test further down counts its writes by this.
    EXPECT_EQ(piecesOf(tapeOf(4), 3, true),
              std::vector<std::string>({kSetup, "By calculator\r\n", "\r\n", "| L0  | ", "L2  | ",
                                        "  | ", "\r\n", "| L1  | ", "L3  | ", "  | ", "\r\n",
                                        "\r\n", "End of tape\r\n"}));
    EXPECT_EQ(piecesOf(tapeOf(3), 1, true),
              std::vector<std::string>({kSetup, "By calculator\r\n", "\r\n", "L0\r\n", "L1\r\n",
                                        "L2\r\n", "\r\n", "End of tape\r\n"}));
    EXPECT_EQ(piecesOf(tapeOf(0), 4, false),
              std::vector<std::string>({"By calculator\r\n", "\r\n", "\r\n", "End of tape\r\n"}));
}

TEST(PrintedText, column_items_and_row_counts)
{
    EXPECT_EQ(printColumnCount(0), 1);
    EXPECT_EQ(printColumnCount(1), 3);
    EXPECT_EQ(printColumnCount(2), 4);
    // Rows are rounded up: 3 lines in 3 columns need one row, 4 need two, and an empty tape needs
    // none.
    EXPECT_EQ(printRowCount(0, 3), 0u);
    EXPECT_EQ(printRowCount(1, 3), 1u);
    EXPECT_EQ(printRowCount(3, 3), 1u);
    EXPECT_EQ(printRowCount(4, 3), 2u);
    EXPECT_EQ(printRowCount(7, 3), 3u);
    EXPECT_EQ(printRowCount(8, 4), 2u);
    EXPECT_EQ(printRowCount(9, 4), 3u);
}

// An output that records what it is given and can fail at its n-th write or at its close.
struct OutputLog {
    std::string fontFace;
    int fontPoints = 0;
    std::vector<std::string> writes;
    int closes = 0;
};

// Stands in for a printer. It writes into a log owned by the test, because the output itself
// belongs to whoever receives the unique_ptr and may be gone by the time the test looks.
class RecordingOutput : public PrintOutput {
public:
    RecordingOutput(OutputLog& log, int failAtWrite, bool failAtClose)
        : m_log(log), m_failAtWrite(failAtWrite), m_failAtClose(failAtClose)
    {
    }
    void setFont(std::string_view face, int points) override
    {
        m_log.fontFace = face;
        m_log.fontPoints = points;
    }
    void write(std::string_view bytes) override
    {
        // The number of writes logged so far is the index of this one, so 0 fails the first write
        // and -1 none. A refused write isn't logged, so the count stays put and a further write
        // would fail too.
        if (static_cast<int>(m_log.writes.size()) == m_failAtWrite)
            throw FileError(EIO);
        m_log.writes.emplace_back(bytes);
    }
    void close() override
    {
        // Counted before the throw, so that a close that fails is still seen as a close.
        ++m_log.closes;
        if (m_failAtClose)
            throw FileError(ENOSPC);
    }

private:
    OutputLog& m_log;
    int m_failAtWrite;
    bool m_failAtClose;
};

// Binary mode keeps each CR LF as it was written on every platform.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins a form on a fake platform to printers that record. Tests set the failure switches and
// portPath after construction and then print; the lambdas read these members when a printer is
// opened, so the latest values count and can change between two prints.
class PrintCommand : public ::testing::Test {
protected:
    void fillTape(int n)
    {
        for (int i = 0; i < n; ++i)
            form.tape().append("L" + std::to_string(i));
    }
    std::string joined() const
    {
        std::string all;
        for (const auto& w : log.writes)
            all += w;
        return all;
    }

    // The printers give a recording output, or a real port device at portPath when it is set.
    PrintCommand()
    {
        fake.systemPrinter = [this] {
            ++systemDocuments;
            return std::make_unique<RecordingOutput>(log, failAtWrite, failAtClose);
        };
        // The port number is noted before anything is opened, so an open that throws leaves its
        // mark as well.
        fake.port = [this](int port) -> std::unique_ptr<PrintOutput> {
            portsOpened.push_back(port);
            if (!portPath.empty())
                return sys::openPortDevice(portPath);
            return std::make_unique<RecordingOutput>(log, failAtWrite, failAtClose);
        };
    }

    // Must be declared before `form`, which is bound to the form inside it; members are
    // initialised in the order of their declaration.
    FakePlatform fake;
    Form& form = *fake.form;
    int failAtWrite = -1;
    bool failAtClose = false;
    std::string portPath;
    OutputLog log;
    std::vector<int> portsOpened;
    int systemDocuments = 0;
};

TEST_F(PrintCommand, starts_on_lpt1_in_three_columns)
{
    // Both values are item indexes, not counts: printer item 1 opens port 1, and columns item 1
    // means three columns.
    EXPECT_EQ(form.printSelect(), 1);
    EXPECT_EQ(form.printColumns(), 1);
    fillTape(4);
    form.click(Control::btnPrint);
    EXPECT_EQ(fake.printDialogShown, 0);
    EXPECT_EQ(portsOpened, std::vector<int>({1}));
    EXPECT_EQ(joined(), kSetup + "By calculator\r\n\r\n"
                                 "| L0  | L2  |   | \r\n"
                                 "| L1  | L3  |   | \r\n"
                                 "\r\nEnd of tape\r\n");
    EXPECT_EQ(log.fontFace, "Courier");
    EXPECT_EQ(log.fontPoints, 10);
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(fake.information, std::vector<std::string>({"Tape printed! Press OK..."}));
    EXPECT_EQ(fake.focusCalls, 1);
}

TEST_F(PrintCommand, port_bytes_in_each_column_count)
{
    const std::string path = ::testing::TempDir() + "vornel_print_port.txt";
    portPath = path;
    fillTape(5);
    // Each key is a columns item, with 0, 1 and 2 giving one, three and four columns. Five lines
    // take two rows in both wide layouts, so in four columns the last one is empty.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "L0\r\nL1\r\nL2\r\nL3\r\nL4\r\n"},
        {1, "| L0  | L2  | L4  | \r\n"
            "| L1  | L3  |   | \r\n"},
        {2, "| L0  | L2  | L4  |   | \r\n"
            "| L1  | L3  |   |   | \r\n"},
    };
    for (const auto& [item, body] : cases) {
        SCOPED_TRACE("columns item " + std::to_string(item));
        // A stale, longer file shows that the port is written anew, not appended to.
        std::ofstream(path, std::ios::binary) << std::string(500, 'z');
        form.clickPrintColumns(item);
        form.click(Control::btnPrint);
        EXPECT_EQ(readFile(path), kSetup + "By calculator\r\n\r\n" + body + "\r\nEnd of tape\r\n");
    }
    // The box appeared once for each of the three prints.
    EXPECT_EQ(fake.information.size(), 3u);
    std::remove(path.c_str());
}

TEST_F(PrintCommand, lpt2_and_the_print_menu_item)
{
    fillTape(1);
    form.clickPrintSelect(2);
    form.clickPrintColumns(2);
    // The menu item must take the same route as the button, here with port 2 and four columns
    // chosen beforehand.
    form.menu(MenuItem::Print1);
    EXPECT_EQ(portsOpened, std::vector<int>({2}));
    EXPECT_EQ(joined(),
              kSetup + "By calculator\r\n\r\n| L0  |   |   |   | \r\n\r\nEnd of tape\r\n");
}

TEST_F(PrintCommand, system_printer_gets_no_control_bytes)
{
    fillTape(2);
    form.clickPrintSelect(0);
    form.clickPrintColumns(0);
    // The answer the fake dialog will give, set before the click because the dialog is asked
    // during it.
    fake.printAnswers = {true};
    form.click(Control::btnPrint);
    EXPECT_EQ(fake.printDialogShown, 1);
    EXPECT_EQ(systemDocuments, 1);
    EXPECT_TRUE(portsOpened.empty());
    // The text starts at the heading, without kSetup, unlike the same print on a port.
    EXPECT_EQ(joined(), "By calculator\r\n\r\nL0\r\nL1\r\n\r\nEnd of tape\r\n");
    EXPECT_EQ(log.fontFace, "Courier");
    EXPECT_EQ(log.fontPoints, 10);
    EXPECT_EQ(log.closes, 1);
    EXPECT_EQ(fake.information.size(), 1u);
    EXPECT_EQ(fake.focusCalls, 1);
}

TEST_F(PrintCommand, cancelled_print_dialog_prints_nothing_and_gives_the_focus)
{
    fillTape(2);
    form.clickPrintSelect(0);
    fake.printAnswers = {false};
    form.click(Control::btnPrint);
    EXPECT_EQ(fake.printDialogShown, 1);
    // No document may even be opened on a cancel, yet the focus call below still comes, as it does
    // after a finished print.
    EXPECT_EQ(systemDocuments, 0);
    EXPECT_TRUE(log.writes.empty());
    EXPECT_TRUE(fake.information.empty());
    EXPECT_EQ(fake.focusCalls, 1);
}

TEST_F(PrintCommand, missing_port_shows_its_error_without_information_or_focus)
{
    // The folder doesn't exist, so opening the device fails before a byte is written, and the
    // error leaves the click as an exception.
    portPath = ::testing::TempDir() + "no-such-folder/lpt1";
    fillTape(2);
    EXPECT_EQ(errorOf<FileError>([&] { form.click(Control::btnPrint); }), "File not found");
    EXPECT_TRUE(fake.information.empty());
    EXPECT_EQ(fake.focusCalls, 0);
}

TEST_F(PrintCommand, full_device_fails_with_its_error_number)
{
    portPath = "/dev/full";
    // On Linux this device opens normally and refuses the data with ENOSPC, which is number 28
    // there. The probe skips the test where no such device can be opened.
    if (std::FILE* f = std::fopen("/dev/full", "wb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "no /dev/full on this system";
    fillTape(7);
    form.selectTapeLine(6);
    // Taken after the selection, so that focus calls made during the preparation don't count
    // against the print.
    const int focusBefore = fake.focusCalls;
    EXPECT_EQ(errorOf<FileError>([&] { form.click(Control::btnPrint); }), "I/O error 28");
    EXPECT_TRUE(fake.information.empty());
    EXPECT_EQ(fake.focusCalls, focusBefore);
    // A fresh tape of seven lines has the same texts, so it serves as the expected content.
    EXPECT_EQ(linesOf(form.tape()), linesOf(tapeOf(7)));
    EXPECT_EQ(form.tape().selected(), 6);
}

// After a print, whether it ends or fails at any of its writes or at the close, the tape has the
// same lines, count, selection and top line, and the output has been closed exactly once.
TEST_F(PrintCommand, tape_unchanged_after_success_and_after_each_failure)
{
    // The selection and the top line are set to different values, neither of them 0, so a print
    // that resets or mixes them up is noticed.
    fillTape(30);
    form.selectTapeLine(3);
    form.tape().setTop(5);
    const auto before = linesOf(form.tape());
    const int writesOf3Columns = 1 + 2 + 10 * 4 + 2; // set-up, heading, 10 rows, closing

    for (int item : {0, 1, 2}) {
        form.clickPrintColumns(item);
        // One write per line in one column: 1 + 2 + 30 + 2 = 35. In four columns 30 lines take 8
        // rows of four cells and a line end, so 1 + 2 + 40 + 2 = 45. If the writer cuts its pieces
        // differently, these sums must change with it.
        const int writes = item == 0   ? 1 + 2 + 30 + 2
                           : item == 1 ? writesOf3Columns
                                       : 1 + 2 + 8 * 5 + 2;
        // -1 is the run without a failure, 0 to writes - 1 fail at that write, and `writes` itself
        // fails at the close. In one column that makes 37 runs.
        for (int failAt = -1; failAt <= writes; ++failAt) {
            SCOPED_TRACE("columns item " + std::to_string(item) + ", failing at write " +
                         std::to_string(failAt));
            // Cleared by assignment, so the outputs opened later refer to the same object and the
            // closes are counted afresh for each run.
            log = OutputLog();
            fake.information.clear();
            fake.focusCalls = 0;
            // failAt == writes: every write goes through and the close fails.
            failAtWrite = failAt < writes ? failAt : -1;
            failAtClose = failAt == writes;
            const bool fails = failAt >= 0;
            if (fails) {
                // A failing write throws EIO, number 5, and a failing close ENOSPC, number 28, so
                // the message shows which of the two reached the caller.
                EXPECT_EQ(errorOf<FileError>([&] { form.click(Control::btnPrint); }),
                          failAtClose ? "I/O error 28" : "I/O error 5");
            } else {
                form.click(Control::btnPrint);
                EXPECT_EQ(static_cast<int>(log.writes.size()), writes);
            }
            // Holds on each path: a failed write must still be followed by a close, and a close
            // that threw must not be tried again.
            EXPECT_EQ(log.closes, 1);
            EXPECT_EQ(fake.information.size(), fails ? 0u : 1u);
            EXPECT_EQ(fake.focusCalls, fails ? 0 : 1);
            EXPECT_EQ(linesOf(form.tape()), before);
            EXPECT_EQ(form.tape().selected(), 3);
            EXPECT_EQ(form.tape().top(), 5);
        }
    }
}

TEST_F(PrintCommand, changes_no_calculator_state)
{
    fillTape(3);
    // None of these values is what a cleared calculator would hold, so a print that resets the
    // sum, the pending operator or the typed entry shows up in the comparison.
    const CalculatorState state{.Accumulator = 17, .PendingOp = Operator::Plus, .EntryTyped = true};
    setCalculatorState(form, state);
    fake.setText("12");
    form.click(Control::btnPrint);
    EXPECT_EQ(form.calculator(), state);
    EXPECT_EQ(fake.text(), "12");
}

} // namespace
