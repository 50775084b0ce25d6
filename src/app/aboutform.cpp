// The About box.
#include "app/aboutform.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>

#include "app/fonts.h"

namespace vornel::app {

namespace {
// Builds a small fixed-size dialog with an editable text above a button and shows it in the middle
// of the screen. The constructor makes and wires both children, and a lambda keeps the memo's
// accessible description in step with its text. showModal places the box through centreOnScreen
// first, then waits in exec until the dialog is closed. With no screen for the widget the primary
// one is used, and with none at all the box is not moved.
void centreOnScreen(QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For an available area of 1920 by 1040 at the origin, the centre is (959, 519), and a box of
    // 287 by 200 goes to (816, 419).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
} // namespace

AboutForm::AboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setFont(sansFont(11, false));
    setFixedSize(287, 200);

    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setGeometry(16, 16, 257, 137);
    m_memo->setFont(sansFont(16, true, true));
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Otherwise Tab would type a tab character into the memo and could not lead on to the button.
    m_memo->setTabChangesFocus(true);
    QTextOption option = m_memo->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // defaultTextOption returned a copy, so the alignment and wrapping count only once they are
    // set back.
    m_memo->document()->setDefaultTextOption(option);
    QPalette palette = m_memo->palette();
    // Base is the background of a text field; with the window's own colours the memo blends into
    // the dialog.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    m_memo->setPalette(palette);
    m_memo->setPlainText(QStringLiteral("Автор -\n"
                                        "Vornel developers\n"
                                        "\n"
                                        "Что только не сделаешь,\n"
                                        "лишь бы не чистить \n"
                                        "машинки!"));
    // A screen reader names the memo and reads its whole text when it takes the focus, not the
    // line the cursor is on; the description follows what the user types into it.
    m_memo->setAccessibleName(QStringLiteral("About Vornel"));
    const auto describe = [this] {
        m_memo->setAccessibleDescription(m_memo->toPlainText().simplified());
    };
    // The text was set before the signal is connected, so the first description is made by hand.
    // simplified turns each line break into a single space.
    describe();
    connect(m_memo, &QPlainTextEdit::textChanged, this, describe);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->setGeometry(72, 164, 157, 25);
    m_close->setFont(sansFont(16, true));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &AboutForm::CloseButtonClick);

    setTabOrder(m_memo, m_close);
}

void AboutForm::CloseButtonClick()
{
    // Rejected is also what Escape gives, so exec ends with the same result either way.
    done(QDialog::Rejected);
}

void AboutForm::showModal()
{
    centreOnScreen(this);
    exec();
}

} // namespace vornel::app
