// Windows' print dialog is the system's own and prints only on an installed printer: with none
// installed, Print on "Windows Printer" says so in the error box rather than doing nothing.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QPrinterInfo>

#include "windowfixture.h"

class NoPrinterTest : public WindowTest {};

TEST_F(NoPrinterTest, printing_with_no_printer_installed_says_so)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here, and the system's print dialog would open";
    type(QStringLiteral("12+"));
    QTest::mouseClick(window->radioGroup(vornel::Control::PrintSelectGroup)->button(0),
                      Qt::LeftButton);
    click(vornel::Control::btnPrint);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No printer is installed.")});
    EXPECT_EQ(modalsSeen, 0);
    EXPECT_EQ(window->form().tape().count(), 1u);
}
