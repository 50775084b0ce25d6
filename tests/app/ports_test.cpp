// Printing through the window on Windows to the ports "LPT1" and "LPT2": the printed tape's bytes
// reach the port device chosen under "Print To:", unchanged (no line-end translation). Under Wine
// a port device is a link in the prefix's dosdevices folder, which the test points at a file.
#include <QButtonGroup>
#include <QFile>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include "core/print_text.h"
#include "windowfixture.h"
#include "windows_test_host.h"

using vornel::Control;

namespace {

struct PortCase {
    int item; // of "Print To:"
    const char* device;
    const char* other;
};

class PortPrint : public WindowTest {
protected:
    void SetUp() override
    {
        const QString drive = vornel::testing::hostPath(QStringLiteral("C:/"));
        if (drive == QStringLiteral("C:/"))
            GTEST_SKIP() << "not under Wine: the ports are the machine's own";
        // The host's path of drive C: is ".../dosdevices/c:/"; the folder of the devices is its
        // parent (a host path, so taken apart as text rather than by QDir).
        QString devices = drive;
        while (devices.endsWith(QLatin1Char('/')))
            devices.chop(1);
        m_devices = devices.left(devices.lastIndexOf(QLatin1Char('/')));
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        for (const QString& link : m_links)
            runOnHost(QStringLiteral("/bin/rm"), {QStringLiteral("-f"), link});
        WindowTest::TearDown();
    }

    // The port device `name` ("lpt1") made a link to a new, empty file; returns that file.
    QString portFile(const QString& name)
    {
        // Not "lpt1.out": on Windows that too is the device LPT1.
        const QString file = m_dir.filePath(QStringLiteral("printed-") + name);
        EXPECT_TRUE(QFile(file).open(QIODevice::WriteOnly));
        const QString link = m_devices + QLatin1Char('/') + name;
        m_links << link;
        EXPECT_EQ(runOnHost(QStringLiteral("/bin/ln"),
                            {QStringLiteral("-sfn"), vornel::testing::hostPath(file), link}),
                  0);
        return file;
    }

    int runOnHost(const QString& program, const QStringList& args)
    {
        return vornel::testing::runHostProgram(program, args, m_dir.filePath(QStringLiteral("ln")))
            .exitCode;
    }

    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_devices;
    QStringList m_links;
};

// One test for both ports: the port devices are links of the whole Wine prefix, which tests
// running side by side would point elsewhere.
TEST_F(PortPrint, the_tape_goes_to_the_port_chosen_under_print_to)
{
    type(QStringLiteral("12+5"));
    key(Qt::Key_Return);
    std::string expected;
    vornel::writePrintedTape(window->form().tape(), 3, true,
                             [&](std::string_view piece) { expected += piece; });
    ASSERT_NE(expected.find("By calculator\r\n"), std::string::npos);

    for (const PortCase& c : {PortCase{1, "lpt1", "lpt2"}, PortCase{2, "lpt2", "lpt1"}}) {
        SCOPED_TRACE(c.device);
        const QString chosen = portFile(QString::fromLatin1(c.device));
        const QString other = portFile(QString::fromLatin1(c.other));
        window->radioGroup(Control::PrintSelectGroup)->button(c.item)->click();
        QString information;
        onModal([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                information = box->text();
            w->close();
        });
        click(Control::btnPrint);

        EXPECT_EQ(contents(chosen).toStdString(), expected);
        EXPECT_EQ(contents(other), QByteArray());
        EXPECT_EQ(information, QStringLiteral("Tape printed! Press OK..."));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
