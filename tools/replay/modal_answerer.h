// The modal windows of a script run on the real windows: each is answered from within its own
// event loop once it is the active modal window, as a user acts on the window in front of them,
// with the answer the script queued for it; the lines that its showing and its ending print are
// printed here. A window that does not become active fails the run, naming it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QDialog;
class QEvent;
class QFileDialog;
class QTimer;

namespace vornel::app {
class EditFormDialog;
} // namespace vornel::app

namespace vornel::replay {

class WindowSession;
struct Answer;

class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(WindowSession& session);
    ~ModalAnswerer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Waiting {
        std::function<void()> answer;
        QTimer* deadline;
    };

    void shown(QDialog* dialog);
    // Runs `answer` from the dialog's event loop once the dialog is the active modal window.
    void whenActive(QDialog* dialog, std::function<void()> answer);
    void answerIfActive(QDialog* dialog);
    void neverActive(QDialog* dialog);
    void stopWaiting(QDialog* dialog);

    void answerEditForm();
    void playEditForm(vornel::app::EditFormDialog* dialog, const Answer& answer);
    void answerFileDialog(QFileDialog* dialog);
    void answerPrintDialog(QDialog* dialog);
    void printEnd(const QString& name, int result);

    WindowSession& m_s;
    std::map<QDialog*, Waiting> m_waiting;
    bool m_playing = false;
    std::optional<int> m_endedWhilePlaying;
};

} // namespace vornel::replay
