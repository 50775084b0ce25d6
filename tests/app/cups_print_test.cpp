// Printing on a real print server: a private CUPS daemon of the test's own, with its own
// configuration and spool in a temporary folder, listening only on a socket there, and one
// queue whose backend keeps each job's title and document in files. The tape is printed through
// the print dialog on that queue, as a user prints it, and the job is read back as the daemon
// handed it to its printer. Qt's print support reaches the daemon through CUPS_SERVER, which
// names the private socket before anything in this program has asked CUPS for a printer.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "windowfixture.h"
#include "windows_test_host.h"

namespace {

constexpr int kStartMs = 20000; // the daemon's start, until its socket takes connections
constexpr int kJobMs = 30000;   // a job, from the print until its backend has written it
constexpr int kStopMs = 10000;

const QString kQueue = QStringLiteral("vornel-test");

bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return permissions == QFile::Permissions{} || file.setPermissions(permissions);
}

// Whether a server takes connections on the local socket at `path`.
bool takesConnections(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// The folder of the CUPS programs that the daemon runs its backends through (daemon/cups-exec).
QString cupsServerBin()
{
    for (const char* dir : {"/usr/lib/cups", "/usr/libexec/cups"})
        if (QFile::exists(QString::fromLatin1(dir) + QStringLiteral("/daemon/cups-exec")))
            return QString::fromLatin1(dir);
    return {};
}

// A CUPS daemon of the test's own. Its only listener is the socket in its folder; it shares no
// printer, browses nothing and is stopped when this goes.
class PrivateCups {
public:
    // Empty when the daemon runs; else why it could not start.
    QString start()
    {
        const QString cupsd = QStringLiteral(CUPSD);
        if (cupsd.isEmpty() || !QFile::exists(cupsd))
            return QStringLiteral("cupsd is not installed (Debian's cups-daemon)");
        const QString serverBin = cupsServerBin();
        if (serverBin.isEmpty())
            return QStringLiteral("CUPS's daemon/cups-exec is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        m_dir.setAutoRemove(true);
        const QString root = m_dir.path();
        if (socketPath().toLocal8Bit().size() >= 100)
            return QStringLiteral("the temporary folder's path is too long for a socket: ") + root;
        // The daemon runs its backend as another user unless the backend is its owner's alone;
        // the folders must let the daemon in.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        for (const char* sub : {"spool/tmp", "cache", "state", "log", "out", "bin/backend"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QFile::link(serverBin + QStringLiteral("/daemon"), root + QStringLiteral("/bin/daemon"));
        const QByteArray r = root.toLocal8Bit();
        const bool written =
            writeFile(root + QStringLiteral("/cupsd.conf"),
                      "Listen " + socketPath().toLocal8Bit() +
                          "\n"
                          "LogLevel info\nBrowsing No\nBrowseLocalProtocols none\n"
                          "WebInterface No\nDefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                          "</Policy>\n") &&
            writeFile(root + QStringLiteral("/cups-files.conf"),
                      "ServerRoot " + r + "\nServerBin " + r + "/bin\nRequestRoot " + r +
                          "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r +
                          "/cache\nStateDir " + r + "/state\nErrorLog stderr\nAccessLog " + r +
                          "/log/access_log\nPageLog " + r + "/log/page_log\nPrintcap " + r +
                          "/printcap\n") &&
            // A raw queue: the document goes to the backend as the program sent it (a PDF).
            writeFile(root + QStringLiteral("/printers.conf"),
                      "<DefaultPrinter " + kQueue.toLatin1() +
                          ">\nInfo Vornel test queue\nDeviceURI vornelfile:" + r +
                          "/out\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n") &&
            // The backend keeps the job's title (its third argument) and its document, each
            // put in place whole.
            writeFile(root + QStringLiteral("/bin/backend/vornelfile"),
                      "#!/bin/sh\n"
                      "[ $# -eq 0 ] && exit 0\n"
                      "out=${DEVICE_URI#vornelfile:}\n"
                      "printf '%s' \"$3\" > \"$out/job.title.part\" && "
                      "mv \"$out/job.title.part\" \"$out/job.title\" || exit 1\n"
                      "cat \"${6:--}\" > \"$out/job.part\" && mv \"$out/job.part\" "
                      "\"$out/job.pdf\"\n",
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!written)
            return QStringLiteral("cannot write the daemon's configuration in ") + root;

        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        m_daemon->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                                root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                                root + QStringLiteral("/cups-files.conf")});
        if (!m_daemon->waitForStarted(kStartMs))
            return QStringLiteral("cupsd did not start: ") + m_daemon->errorString();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kStartMs) {
            if (m_daemon->state() != QProcess::Running)
                return QStringLiteral("cupsd ended at once: ") +
                       QString::fromLocal8Bit(m_daemon->readAll());
            if (takesConnections(socketPath()))
                return {};
            QTest::qWait(50);
        }
        return QStringLiteral("cupsd's socket took no connection within the time");
    }

    ~PrivateCups()
    {
        if (!m_daemon || m_daemon->state() == QProcess::NotRunning)
            return;
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(kStopMs)) {
            m_daemon->kill();
            m_daemon->waitForFinished(kStopMs);
        }
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString outFile(const char* name) const
    {
        return m_dir.filePath(QStringLiteral("out/") + QString::fromLatin1(name));
    }
    // What the daemon said, for a test that fails.
    std::string log() { return m_daemon ? m_daemon->readAll().toStdString() : std::string(); }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/vornel-cups-XXXXXX")};
    std::unique_ptr<QProcess> m_daemon;
};

} // namespace

class CupsPrintTest : public WindowTest {
protected:
    void SetUp() override
    {
        const QString failed = cups.start();
        if (!failed.isEmpty())
            GTEST_SKIP() << "no private CUPS daemon: " << failed.toStdString();
        qputenv("CUPS_SERVER", cups.socketPath().toLocal8Bit());
        WindowTest::SetUp();
    }

    PrivateCups cups;
    QTemporaryDir dir;
};

TEST_F(CupsPrintTest, the_tape_printed_on_a_cups_queue_is_a_job_named_after_the_tape_file)
{
    const QString tape = dir.filePath(QStringLiteral("week.tap"));
    loadTape(tape, "                 12.50 +\r\n                  7.25 +\r\n");

    QStringList printers;
    QString offered;
    onModal([&](QWidget* w) {
        if (closeTapePrintedBox(w))
            return;
        auto* list = w->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fileField = w->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = w->findChild<QDialogButtonBox*>();
        if (!qobject_cast<QPrintDialog*>(w) || !list || !fileField || !buttons) {
            ADD_FAILURE() << "no print dialog: " << w->metaObject()->className();
            w->close();
            return;
        }
        EXPECT_TRUE(eventually([w] { return QApplication::activeWindow() == w; }));
        for (int i = 0; i < list->count(); ++i)
            printers << list->itemText(i);
        offered = fileField->text();
        // The server's printers come first in the list.
        QTest::keyClick(list, Qt::Key_Home);
        EXPECT_EQ(list->currentText(), kQueue);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // The Windows printer, in one column.
    QTest::mouseClick(window->radioGroup(vornel::Control::PrintSelectGroup)->button(0),
                      Qt::LeftButton);
    QTest::mouseClick(window->radioGroup(vornel::Control::PrintColGroup)->button(0),
                      Qt::LeftButton);
    click(vornel::Control::btnPrint);
    EXPECT_EQ(modalsSeen, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(printers.contains(kQueue)) << printers.join(QLatin1Char('|')).toStdString();
    // With a printer chosen, the file that printing into a file would take is still the tape's.
    EXPECT_EQ(offered.toStdString(), dir.filePath(QStringLiteral("week.pdf")).toStdString());

    const QString document = cups.outFile("job.pdf");
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(document) && waited.elapsed() < kJobMs)
        QTest::qWait(50);
    ASSERT_TRUE(QFile::exists(document)) << "the job did not reach the printer\n" << cups.log();
    QFile title(cups.outFile("job.title"));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_EQ(title.readAll(), "week.tap");

    const vornel::testing::HostRun run = vornel::testing::runHostProgram(
        QStringLiteral(PDFTOTEXT), {QStringLiteral("-layout"), document, QStringLiteral("-")},
        document);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QStringList lines;
    for (const QString& line : QString::fromLatin1(run.output).split(QLatin1Char('\n'))) {
        const QString l = line.simplified();
        if (!l.isEmpty())
            lines << l;
    }
    EXPECT_EQ(lines.join(QLatin1Char('|')).toStdString(),
              "By calculator|12.50 +|7.25 +|End of tape");
}
