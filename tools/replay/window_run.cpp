// The Qt application of vornel-replay --window: Qt's offscreen platform unless QT_QPA_PLATFORM
// names another, the application title "Vornel", Qt's own messages kept off the standard error
// (a click on a disabled button, which Qt reports, is an ordinary action of a script).
#include "window_run.h"

#include <QApplication>
#include <iostream>

#include "window_session.h"

namespace vornel::replay {

namespace {
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::cerr << "vornel-replay: " << message.toStdString() << "\n";
}
} // namespace

int runOnWindow(int argc, char** argv, const std::string& journalFolder,
                const std::function<int(ScriptRunner&)>& run)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VORNEL_REPLAY_QT_MESSAGES"))
        qInstallMessageHandler(quietMessages);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    QApplication::setApplicationName(QStringLiteral("Vornel"));
    WindowSession session(std::cout, journalFolder);
    return run(session);
}

} // namespace vornel::replay
