// The amount entry dialog's window.
#include "app/editformdialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "app/errorbox.h"
#include "app/filteredlineedit.h"
#include "app/fonts.h"
#include "core/controls.h"

namespace vornel::app {

namespace {
// Builds the window for entering an amount and joins its widgets to m_editForm, which handles the
// input. Typed characters reach it through keyFilter and button clicks through run; both go by way
// of m_runner when one is set, so that an exception is caught there and does not escape into Qt's
// event loop. The core works back on the window through the view methods. endModal passes its
// result to done, and showModal receives it from exec.
constexpr char kOperators[4] = {'+', '-', '*', '/'};
// This table and the two name tables share the index of kOperators: index 2 is '*', at left 184,
// named MulButton and spoken "Multiply". A change of order must be made in all four.
constexpr int kOperatorLeft[4] = {8, 96, 184, 276};
const char* const kOperatorNames[4] = {"PlusButton", "MinusButton", "MulButton", "DivButton"};
// The operator buttons' captions are single signs; a screen reader says these words.
const char* const kOperatorSpoken[4] = {"Plus", "Minus", "Multiply", "Divide"};
} // namespace

// m_editForm is handed the dialog before m_edit1 is made, so nothing may call the view's text
// methods until the constructor has set the field up.
EditFormDialog::EditFormDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_editForm(*this)
{
    setObjectName(QStringLiteral("EditForm"));
    // No title text: an empty title would make the platform show the application's name.
    setWindowTitle(QStringLiteral(" "));
    setFont(sansFont(11, true));
    setFixedSize(459, 115);
    // The dialog has no title text, so a screen reader needs a name for it.
    setAccessibleName(QStringLiteral("Amount entry"));

    m_edit1 = new FilteredLineEdit(vornel::kTypedCharacterLimit, this);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setGeometry(8, 8, 441, 49);
    m_edit1->setFont(fixedFont(35));
    m_edit1->setAccessibleName(QStringLiteral("Amount"));
    // Escape is the cancel key of the dialog and never reaches the filter.
    m_edit1->setEscapeToWindow(true);
    m_edit1->setSelectOnFocus(true);
    m_edit1->keyFilter = [this](char& key) {
        bool ok = true;
        // The core works on a copy. If its handler fails or is stopped, run returns false and the
        // key becomes 0, so the field gets no character.
        char k = key;
        if (m_runner)
            ok = m_runner->run([this, &k] { m_editForm.Edit1KeyPress(k); });
        else
            m_editForm.Edit1KeyPress(k);
        key = ok ? k : 0;
    };

    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString(QChar::fromLatin1(kOperators[i])), this);
        b->setObjectName(QString::fromLatin1(kOperatorNames[i]));
        b->setAccessibleName(QString::fromLatin1(kOperatorSpoken[i]));
        b->setGeometry(kOperatorLeft[i], 68, 75, 41);
        b->setFont(sansFont(32, true));
        // The buttons take the focus by a click but not by Tab.
        b->setFocusPolicy(Qt::ClickFocus);
        b->setAutoDefault(false);
        // Copied for the lambda, since the loop's index is gone when the button is clicked.
        const char caption = kOperators[i];
        connect(b, &QPushButton::clicked, this, [this, b, caption] {
            // A click made by the program does not move the focus by itself. It is moved before
            // the handler runs, so a handler that calls focusEdit1 has the last word.
            b->setFocus();
            // One handler serves all four buttons and tells them apart by the sign.
            run([this, caption] { m_editForm.PlusButtonClick(caption); });
        });
        m_opButtons[i] = b;
    }

    m_closeButton = new QPushButton(QStringLiteral("Exit"), this);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setAccessibleName(QStringLiteral("Exit"));
    m_closeButton->setGeometry(372, 68, 75, 41);
    m_closeButton->setFocusPolicy(Qt::ClickFocus);
    m_closeButton->setAutoDefault(false);
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        m_closeButton->setFocus();
        run([this] { m_editForm.CloseButtonClick(); });
    });

    m_edit1->setFocus();
}

// Gives null for a character that is not one of the four signs.
QPushButton* EditFormDialog::button(char caption) const
{
    for (int i = 0; i < 4; ++i)
        if (kOperators[i] == caption)
            return m_opButtons[i];
    return nullptr;
}

// Drops the runner's success flag; keyFilter needs that flag and so calls the runner itself.
void EditFormDialog::run(const std::function<void()>& handler)
{
    if (m_runner)
        m_runner->run(handler);
    else
        handler();
}

// Changes only what a screen reader reads, not how the dialog behaves, and is to be called before
// showModal.
void EditFormDialog::describe(vornel::EditFormUse use)
{
    switch (use) {
    case vornel::EditFormUse::EditLine:
        setAccessibleDescription(
            QStringLiteral("Change the amount and the operator of the selected tape line"));
        break;
    case vornel::EditFormUse::InsertLine:
        setAccessibleDescription(QStringLiteral("A new amount line above the selected tape line"));
        break;
    case vornel::EditFormUse::Search:
        setAccessibleDescription(QStringLiteral("The amount to search the tape for"));
        break;
    }
}

vornel::ModalResult EditFormDialog::showModal()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // Typing replaces the amount at once; an arrow key ends the selection.
    m_edit1->selectAll();
    // The dialog is shown repeatedly, and the focus may still be on the button that ended the last
    // showing.
    m_edit1->setFocus();
    const int result = exec();
    // Any result other than Ok counts as Cancel.
    return result == static_cast<int>(vornel::ModalResult::Ok) ? vornel::ModalResult::Ok
                                                               : vornel::ModalResult::Cancel;
}

std::string EditFormDialog::text() const
{
    return m_edit1->text().toStdString();
}

void EditFormDialog::setText(const std::string& text)
{
    // The text is read as UTF-8 and does not pass through keyFilter.
    m_edit1->setText(QString::fromStdString(text));
}

void EditFormDialog::focusEdit1()
{
    m_edit1->setFocus();
}

void EditFormDialog::endModal(vornel::ModalResult result)
{
    // done does not go through reject, so a core handler called from reject can end the dialog
    // here without starting it again.
    done(static_cast<int>(result));
}

// The core's handler goes first. If it ended the dialog through endModal, the window is already
// hidden, and the visibility test keeps a second done from replacing that result.
void EditFormDialog::reject()
{
    run([this] { m_editForm.CloseButtonClick(); });
    // Should the handler fail, the dialog still ends as cancelled.
    if (isVisible())
        done(static_cast<int>(vornel::ModalResult::Cancel));
}

} // namespace vornel::app
