// Start-up of Vornel: the command line read, the application title, the main window (its
// creation runs FormCreate; the amount entry dialog and the About box are made when first shown),
// the tape file of the command line loaded, the event loop until the main window is closed, the
// end.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/programwindows.h"
#include "app/systemnames.h"
#include "core/sys/signals.h"

namespace {
// A window needs a display; without one, say so in one line rather than let Qt abort. A
// -platform option names Qt's platform itself.
bool haveDisplay()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#endif
}
} // namespace

int main(int argc, char* argv[])
{
    vornel::sys::ignoreBrokenPipe();
    const std::vector<std::string> arguments = vornel::app::programArguments(argc, argv);
    std::vector<const char*> argumentText;
    for (const std::string& a : arguments)
        argumentText.push_back(a.c_str());
    const vornel::app::CommandLine commandLine =
        vornel::app::parseCommandLine(static_cast<int>(argumentText.size()), argumentText.data());
    if (const int status = vornel::app::answerCommandLine(commandLine); status >= 0)
        return status;
    if (!commandLine.platformNamed && !haveDisplay()) {
        std::fputs("vornel: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                   "not set)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // The setting "journal/enabled" (~/.config/Vornel/Vornel.conf) and --no-journal.
    const vornel::app::ProgramWindows windows(
        commandLine.file, nullptr,
        vornel::app::journalStart(commandLine.noJournal, commandLine.reopen,
                                  commandLine.file.has_value()));
    return app.exec();
}
