// The window's Progress: a long command shows a window-modal progress dialog with a Cancel
// button once it has run for the minimum duration; work that ends sooner shows nothing. While
// the dialog is up, each report of the command lets the events run, so that the dialog paints
// and its Cancel is seen; the command is then told to stop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>

#include "core/platform.h"

class QWidget;

namespace vornel::app {

class WindowProgress : public QObject, public vornel::Progress {
    Q_OBJECT
public:
    static constexpr int kMinimumDuration = 500; // milliseconds
    static constexpr int kSteps = 1000;          // the dialog's range, whatever the work's size

    explicit WindowProgress(QWidget* window);
    ~WindowProgress() override;

    // How long work runs before the dialog shows; tests set 0, so that every long command shows
    // it, and a scripted session kNever.
    static constexpr int kNever = -1;
    void setMinimumDuration(int milliseconds) { m_minimumDuration = milliseconds; }
    // The dialog of the work that runs, while it is shown.
    QProgressDialog* dialog() const { return m_dialog; }

    void start(std::uint64_t total) override;
    bool advance(std::uint64_t done) override;
    void finish() override;

Q_SIGNALS:
    // The dialog has just been shown.
    void dialogShown(QProgressDialog* dialog);

private:
    QWidget* m_window;
    int m_minimumDuration = kMinimumDuration;
    QElapsedTimer m_running;
    QElapsedTimer m_sinceEvents;
    std::uint64_t m_total = 0;
    int m_depth = 0;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace vornel::app
