// The About box AboutForm: an editable memo with six lines and a "Close" button. One box lives
// as long as the program; shown again, it keeps what the user typed into the memo.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vornel::app {

class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget* parent = nullptr);

    QPlainTextEdit* memo() const { return m_memo; }
    QPushButton* closeButton() const { return m_close; }

    // Shows the box modally, centred on the screen, and returns when it is closed.
    void showModal();

private:
    void CloseButtonClick();

    QPlainTextEdit* m_memo;
    QPushButton* m_close;
};

} // namespace vornel::app
