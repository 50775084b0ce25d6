// The error box and the handler seam.
#include "app/errorbox.h"

#include <QMessageBox>
#include <exception>

#include "core/progress.h"

namespace vornel::app {

void showErrorBox(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Vornel"), message, QMessageBox::Ok,
                    parent);
    box.exec();
}

// A command the user stopped ends quietly. Any other exception is shown, not only the program's own
// errors (each a std::exception): one that escaped into Qt's event loop would end the program and
// lose the tape. One that is no std::exception carries no text to show, and the box says only that
// the command failed.
bool HandlerRunner::run(const std::function<void()>& handler) const
{
    QString message;
    try {
        handler();
        return true;
    } catch (const vornel::CommandCancelled&) {
        // The user stopped the command, which has put everything back: nothing to show.
        return false;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QString::fromUtf8(kUnknownErrorMessage);
    }
    if (m_display)
        m_display(message + QLatin1Char('.'));
    return false;
}

} // namespace vornel::app
