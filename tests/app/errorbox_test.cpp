// The error box for an error that is no std::exception: a port whose output throws one, printed
// to with a click on Print, shows the box's message, and the window goes on working.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>

#include "app/errorbox.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "core/tape.h"

namespace {

using vornel::Control;

// What a library outside the program might throw: no std::exception, no text.
struct ForeignFailure {};

class WindowWithForeignPort : public vornel::app::MainWindow {
public:
    std::unique_ptr<vornel::PrintOutput> openPort(int) override { throw ForeignFailure{}; }
};

TEST(ErrorBox, an_error_that_is_no_std_exception_is_shown_and_the_window_goes_on)
{
    WindowWithForeignPort window;
    QStringList errors;
    window.handlers().setDisplay([&](const QString& message) { errors << message; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.radioGroup(Control::PrintSelectGroup)->button(1), Qt::LeftButton);
    ASSERT_EQ(window.form().printSelect(), 1);
    QTest::mouseClick(window.button(Control::btnPrint), Qt::LeftButton);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unknown error.")});

    // The event loop goes on: the keypad still calculates.
    QTest::mouseClick(window.button(Control::btn7), Qt::LeftButton);
    QTest::mouseClick(window.button(Control::btnPlus), Qt::LeftButton);
    ASSERT_EQ(window.form().tape().count(), 1u);
    EXPECT_EQ(vornel::lineMark(window.form().tape().line(0)), '+');
}

} // namespace
