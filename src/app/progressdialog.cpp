// The window's progress dialog.
#include "app/progressdialog.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>

namespace vornel::app {

namespace {
// While the dialog is up the events run at most this often, so that the work is not slowed.
constexpr int kEventInterval = 25; // milliseconds
} // namespace

WindowProgress::WindowProgress(QWidget* window) : m_window(window) {}

WindowProgress::~WindowProgress()
{
    delete m_dialog;
}

// A command run from within another's work (none does so today) reports to the outer one.
void WindowProgress::start(std::uint64_t total)
{
    if (m_depth++ > 0)
        return;
    m_total = total;
    m_running.start();
}

bool WindowProgress::advance(std::uint64_t done)
{
    if (!m_dialog) {
        if (m_minimumDuration == kNever || m_running.elapsed() < m_minimumDuration)
            return true;
        m_dialog = new QProgressDialog(m_window);
        m_dialog->setObjectName(QStringLiteral("ProgressDialog"));
        m_dialog->setWindowTitle(QStringLiteral("Vornel"));
        m_dialog->setLabelText(QStringLiteral("Working..."));
        m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setMinimumDuration(0);
        // A work of unknown size shows a busy bar.
        m_dialog->setRange(0, m_total > 0 ? kSteps : 0);
        m_dialog->show();
        m_sinceEvents.invalidate();
        Q_EMIT dialogShown(m_dialog);
    }
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventInterval)
        return !m_dialog->wasCanceled();
    if (m_total > 0)
        m_dialog->setValue(
            static_cast<int>(std::min<std::uint64_t>(done, m_total) * kSteps / m_total));
    QCoreApplication::processEvents();
    m_sinceEvents.start();
    return m_dialog && !m_dialog->wasCanceled();
}

void WindowProgress::finish()
{
    if (--m_depth > 0)
        return;
    delete m_dialog;
}

} // namespace vornel::app
