// The window printing to a printer port whose reader goes away in the middle of the print: the
// error box shows "I/O error 32.", no information box appears, and the tape is kept whole, with
// the filler lines of a multi-column print taken away again.
#include <QButtonGroup>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "../system/port_reader.h"
#include "core/sys/port_device.h"
#include "windowfixture.h"

using vornel::Control;

namespace {

// The main window with LPT1 on a FIFO of the test.
class FifoPortWindow : public vornel::app::MainWindow {
public:
    std::string lpt1;
    std::unique_ptr<vornel::PrintOutput> openPort(int) override
    {
        return vornel::sys::openPortDevice(lpt1);
    }
};

class BrokenPortTest : public WindowTest, public ::testing::WithParamInterface<int> {
protected:
    std::unique_ptr<vornel::app::MainWindow> makeWindow() override
    {
        auto w = std::make_unique<FifoPortWindow>();
        w->lpt1 = dir.filePath(QStringLiteral("lpt1")).toStdString();
        return w;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_P(BrokenPortTest, the_print_fails_with_io_error_32_and_keeps_the_tape)
{
    const std::string fifo = static_cast<FifoPortWindow&>(*window).lpt1;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 300 amount lines: more than the pipe holds, in any column count.
    for (int i = 0; i < 300; ++i)
        type(QString::number(i) + QStringLiteral("+"));
    const std::vector<std::string> before = tapeLines();
    ASSERT_EQ(before.size(), 300u);
    QTest::mouseClick(window->radioGroup(Control::PrintColGroup)->button(GetParam()),
                      Qt::LeftButton);
    bool informed = false;
    onModal([&](QWidget* modal) {
        informed = true;
        modal->close();
    });
    vornel::testing::VanishingReader reader(fifo);
    click(Control::btnPrint);
    EXPECT_TRUE(reader.filled());
    EXPECT_EQ(errors, QStringList{QStringLiteral("I/O error 32.")});
    EXPECT_FALSE(informed);
    EXPECT_EQ(tapeLines(), before);
}

INSTANTIATE_TEST_SUITE_P(Columns, BrokenPortTest, ::testing::Values(0, 1, 2), [](const auto& info) {
    return "column_item_" + std::to_string(info.param);
});

// With no printer device, the print says so: the device is never made as a file.
TEST_F(WindowTest, a_missing_printer_device_is_file_not_found_and_is_not_made)
{
    struct stat st;
    if (::lstat("/dev/lp0", &st) == 0)
        GTEST_SKIP() << "this system has a /dev/lp0";
    type(QStringLiteral("5+"));
    click(Control::btnPrint);
    EXPECT_EQ(errors, QStringList{QStringLiteral("File not found.")});
    EXPECT_NE(::lstat("/dev/lp0", &st), 0);
}
