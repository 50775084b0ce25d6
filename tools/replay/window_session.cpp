// The script on the real windows.
#include "window_session.h"

#include <QAbstractButton>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"
#include "core/form.h"
#include "script_text.h"

using vornel::Control;

namespace replay {

namespace {

// The key that types character c, as a keyboard gives it: printable characters as their keys
// (Shift for capitals), Enter, Backspace, Escape and the blank as those keys, the other control
// characters as Ctrl with a key, and the rest as a key the keyboard has no name for. The control
// characters of the window's own shortcuts (Ctrl+C copies, Ctrl+V pastes, Ctrl+Y and Ctrl+Z redo
// and undo) come as a key with no name that carries the character, so that `key #22` stays the
// character typed; `paste`, `copy` and the menu's Undo and Redo are those keys' commands.
struct TypedKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

TypedKey keyFor(char c)
{
    const auto u = static_cast<unsigned char>(c);
    const QString text(QChar::fromLatin1(c));
    switch (u) {
    case '\r':
        return {Qt::Key_Return, Qt::NoModifier, text};
    case '\b':
        return {Qt::Key_Backspace, Qt::NoModifier, text};
    case 27:
        return {Qt::Key_Escape, Qt::NoModifier, text};
    case ' ':
        return {Qt::Key_Space, Qt::NoModifier, text};
    default:
        break;
    }
    if (u == 0)
        return {Qt::Key_At, Qt::ControlModifier, text};
    if (u == 3 || u == 22 || u == 25 || u == 26)
        return {Qt::Key_unknown, Qt::NoModifier, text};
    if (u < 27)
        return {static_cast<Qt::Key>(Qt::Key_A + (u - 1)), Qt::ControlModifier, text};
    if (u < 32) // Ctrl with \ ] ^ _
        return {static_cast<Qt::Key>(Qt::Key_Backslash + (u - 28)), Qt::ControlModifier, text};
    if (u >= 'a' && u <= 'z')
        return {static_cast<Qt::Key>(Qt::Key_A + (u - 'a')), Qt::NoModifier, text};
    if (u >= 'A' && u <= 'Z')
        return {static_cast<Qt::Key>(u), Qt::ShiftModifier, text};
    if (u < 127)
        return {static_cast<Qt::Key>(u), Qt::NoModifier, text};
    return {Qt::Key_unknown, Qt::NoModifier, text};
}

void typeInto(QWidget* widget, char c)
{
    const TypedKey k = keyFor(c);
    QTest::sendKeyEvent(QTest::Click, widget, k.key, k.text, k.modifiers);
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget, key, modifiers);
}

void clickAt(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void clickCentre(QWidget* widget)
{
    clickAt(widget, widget->rect().center());
}

// Where a click selects a radio item: the middle of its round indicator.
QPoint radioPoint(QAbstractButton* radio)
{
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    const QRect r = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
    return r.isValid() ? r.center() : radio->rect().center();
}

QStyleOptionSlider sliderOption(const QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

// A click on a part of the scroll bar: an arrow moves it one row, the groove beside the
// slider one page.
void clickScrollBar(QScrollBar* bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = sliderOption(bar);
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
    clickAt(bar, r.center());
}

// Scrolls the tape as a user does, with clicks on the scroll bar: a page at a time while more
// than a page is left, then a row at a time.
bool scrollTo(QScrollBar* bar, int target)
{
    for (int guard = 0; guard < 1000000 && bar->value() != target; ++guard) {
        const int before = bar->value();
        const int distance = target - before;
        if (distance >= bar->pageStep())
            clickScrollBar(bar, QStyle::SC_ScrollBarAddPage);
        else if (-distance >= bar->pageStep())
            clickScrollBar(bar, QStyle::SC_ScrollBarSubPage);
        else
            clickScrollBar(bar, distance > 0 ? QStyle::SC_ScrollBarAddLine
                                             : QStyle::SC_ScrollBarSubLine);
        if (bar->value() == before)
            return false;
    }
    return bar->value() == target;
}

std::string bytesOf(const QString& text)
{
    return text.toStdString();
}

} // namespace

// Answers each modal window when it shows, from within its own event loop, and prints the lines
// that its showing and its ending print.
class WindowSession::ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(WindowSession& session) : m_s(session) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched));
            if (dialog && dialog->isWindow())
                shown(dialog);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void shown(QDialog* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // A file or print dialog asks or refuses with a box of its own: the user who chose
            // OK answers Yes (replace the file) or closes it; a dialog left open is cancelled.
            QWidget* owner = box->parentWidget();
            const bool dialogsOwn = qobject_cast<QFileDialog*>(owner) != nullptr ||
                                    qobject_cast<QAbstractPrintDialog*>(owner) != nullptr;
            if (!dialogsOwn) {
                if (box->icon() == QMessageBox::Critical)
                    m_s.out() << "error: " << bytesOf(box->text()) << "\n";
                else if (box->icon() == QMessageBox::Information)
                    m_s.out() << "info: " << bytesOf(box->text()) << "\n";
                else
                    m_s.out() << "unexpected box: " << bytesOf(box->text()) << "\n";
            }
            later(box, [box] {
                if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                    clickCentre(yes);
                else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    clickCentre(ok);
                else
                    box->reject();
            });
            return;
        }
        const QString name = dialog->objectName();
        static const QStringList kNamed = {
            QStringLiteral("EditForm"), QStringLiteral("AboutForm"), QStringLiteral("SaveDialog1"),
            QStringLiteral("OpenDialog1"), QStringLiteral("dlgPrint")};
        if (!kNamed.contains(name)) {
            m_s.out() << "unexpected window: " << bytesOf(dialog->windowTitle()) << "\n";
            later(dialog, [dialog] { dialog->reject(); });
            return;
        }
        connect(
            dialog, &QDialog::finished, this,
            [this, name](int result) {
                // A showing that ends while its tokens are played is told after the last token,
                // which may yet be a fault of the script.
                if (m_playing)
                    m_endedWhilePlaying = result;
                else
                    printEnd(name, result);
            },
            Qt::SingleShotConnection);
        if (name == QLatin1String("EditForm"))
            later(dialog, [this] { answerEditForm(); });
        else if (name == QLatin1String("AboutForm"))
            later(dialog, [this] { clickCentre(m_s.m_aboutForm->closeButton()); });
        else if (auto* files = qobject_cast<QFileDialog*>(dialog))
            later(dialog, [this, files] { answerFileDialog(files); });
        else
            later(dialog, [this, dialog] { answerPrintDialog(dialog); });
    }

    // Runs `answer` from the dialog's own event loop once the dialog is the active window, as
    // the user acts on it; the platform's activation arrives after the loop's first turn.
    template <class F> void later(QDialog* dialog, F answer, int turns = 0)
    {
        QTimer::singleShot(0, dialog, [this, dialog, answer, turns] {
            if (QApplication::activeWindow() != dialog && turns < 100)
                later(dialog, answer, turns + 1);
            else
                answer();
        });
    }

    static void closeBox(QWidget* window)
    {
        if (QWindow* handle = window->windowHandle())
            handle->close();
        else
            window->close();
    }

    void answerEditForm()
    {
        vornel::app::EditFormDialog* dialog = m_s.m_editForm;
        std::optional<Answer> answer = m_s.takeAnswer({"editform"});
        if (answer) {
            m_playing = true;
            m_endedWhilePlaying.reset();
            playEditForm(dialog, *answer);
            m_playing = false;
            if (m_endedWhilePlaying)
                printEnd(dialog->objectName(), *m_endedWhilePlaying);
        }
        // A showing whose tokens ran out is cancelled.
        if (dialog->isVisible())
            closeBox(dialog);
    }

    void playEditForm(vornel::app::EditFormDialog* dialog, const Answer& answer)
    {
        auto field = [dialog]() -> QWidget* {
            QWidget* f = dialog->focusWidget();
            return f ? f : dialog->edit1();
        };
        auto ended = [&](const std::string& token, const char* how) {
            m_s.failLater("line " + std::to_string(answer.line) + ": editform token '" + token +
                          "' " + how + " after the dialog has ended");
        };
        for (const std::string& tok : answer.args) {
            if (!dialog->isVisible()) {
                ended(tok, "comes");
                return;
            }
            char c;
            if (tok == "Delete") {
                pressKey(field(), Qt::Key_Delete);
            } else if (tok == "Home") {
                pressKey(field(), Qt::Key_Home);
            } else if (tok == "End") {
                pressKey(field(), Qt::Key_End);
            } else if (tok == "Left") {
                pressKey(field(), Qt::Key_Left);
            } else if (tok == "Right") {
                pressKey(field(), Qt::Key_Right);
            } else if (tok == "SelectAll") {
                pressKey(field(), Qt::Key_Home);
                pressKey(field(), Qt::Key_End, Qt::ShiftModifier);
            } else if (tok == "Plus" || tok == "Minus" || tok == "Mul" || tok == "Div") {
                const char op = tok == "Plus"    ? '+'
                                : tok == "Minus" ? '-'
                                : tok == "Mul"   ? '*'
                                                 : '/';
                clickCentre(dialog->button(op));
            } else if (tok == "Exit") {
                clickCentre(dialog->closeButton());
            } else if (tok == "CloseBox") {
                closeBox(dialog);
            } else if (parseCharName(tok, c)) {
                typeInto(field(), c);
            } else {
                for (char ch : tok) {
                    if (!dialog->isVisible()) {
                        ended(tok, "goes on");
                        return;
                    }
                    typeInto(field(), ch);
                }
            }
        }
    }

    static QAbstractButton* dialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
    {
        for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
            if (QPushButton* b = box->button(which))
                return b;
        return nullptr;
    }

    static void cancel(QDialog* dialog)
    {
        if (QAbstractButton* b = dialogButton(dialog, QDialogButtonBox::Cancel))
            clickCentre(b);
        if (dialog->isVisible())
            dialog->reject();
    }

    // The name goes into the dialog's file name field as typed text (one input method commit,
    // as a paste would bring it, so that no completion list pops up over the dialog), then the
    // dialog's Save or Open button is clicked. Typing in the field is what ends the selection of
    // the file the dialog offered. A name the dialog refuses leaves it open; the user then
    // cancels it.
    void answerFileDialog(QFileDialog* dialog)
    {
        const bool save = dialog->acceptMode() == QFileDialog::AcceptSave;
        std::optional<Answer> answer =
            m_s.takeAnswer({save ? "savefile" : "openfile", "filecancel"});
        if (!answer || answer->kind == "filecancel") {
            cancel(dialog);
            return;
        }
        const QString path =
            QDir::current().absoluteFilePath(QFile::decodeName(answer->args[0].c_str()));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QAbstractButton* accept =
            dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        if (name && accept) {
            clickCentre(name);
            pressKey(name, Qt::Key_Home);
            pressKey(name, Qt::Key_End, Qt::ShiftModifier);
            QInputMethodEvent typed;
            typed.setCommitString(path);
            QCoreApplication::sendEvent(name, &typed);
            clickCentre(accept);
        }
        if (dialog->isVisible())
            cancel(dialog);
    }

    void answerPrintDialog(QDialog* dialog)
    {
        std::optional<Answer> answer = m_s.takeAnswer({"printok", "printcancel"});
        if (answer && answer->kind == "printok") {
            if (QAbstractButton* ok = dialogButton(dialog, QDialogButtonBox::Ok))
                clickCentre(ok);
        }
        if (dialog->isVisible())
            cancel(dialog);
    }

    void printEnd(const QString& name, int result)
    {
        m_s.out() << "dialog " << name.toStdString()
                  << (result == QDialog::Accepted ? " ok\n" : " cancel\n");
    }

    WindowSession& m_s;
    bool m_playing = false;
    std::optional<int> m_endedWhilePlaying;
};

WindowSession::WindowSession(std::ostream& out) : ScriptRunner(out)
{
    m_window = std::make_unique<vornel::app::MainWindow>(&printers());
    m_editForm = new vornel::app::EditFormDialog(m_window.get());
    m_aboutForm = new vornel::app::AboutForm(m_window.get());
    m_window->setDialogs(m_editForm, m_aboutForm);
    m_answerer = std::make_unique<ModalAnswerer>(*this);
    qApp->installEventFilter(m_answerer.get());
    m_window->show();
    m_window->activateWindow();
    // Without an active window the focus widget is none and no key could be typed.
    if (!QTest::qWaitForWindowExposed(m_window.get()) ||
        !QTest::qWaitForWindowActive(m_window.get()))
        throw ScriptError("the main window could not be shown and activated");
    settle();
}

WindowSession::~WindowSession()
{
    qApp->removeEventFilter(m_answerer.get());
}

void WindowSession::settle()
{
    QCoreApplication::processEvents();
    // When a dialog closes, the window manager gives the activation back to the main window;
    // the offscreen platform has no window manager.
    if (!QApplication::activeWindow() && !QApplication::activeModalWidget() &&
        m_window->isVisible()) {
        m_window->activateWindow();
        // On X the activation arrives from the server a moment later.
        (void)QTest::qWaitForWindowActive(m_window.get(), 1000);
    }
    if (!closed() && !m_window->isVisible())
        windowClosed();
}

// A character reaches the control that has the focus. In the entry field its key filter and
// the field's own editing take it; a blank on a button clicks it; to any other control the
// character means nothing and is lost, which the output says.
void WindowSession::typeKey(char c)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = m_window->focusWidget();
    if (!target)
        target = m_window.get();
    const std::string name = focusName();
    const std::optional<Control> control = vornel::controlByName(name);
    const bool used =
        control == Control::edtExpression || (control && vornel::isButton(*control) && c == ' ');
    if (!used)
        out() << "lost " << charName(c) << " on " << name << "\n";
    typeInto(target, c);
}

void WindowSession::clickButton(Control button)
{
    clickCentre(m_window->button(button));
}

void WindowSession::chooseMenu(vornel::MenuItem item)
{
    m_window->menuAction(item)->activate(QAction::Trigger);
}

void WindowSession::clickRadio(Control group, int item)
{
    QAbstractButton* radio = m_window->radioGroup(group)->button(item);
    clickAt(radio, radioPoint(radio));
}

std::size_t WindowSession::tapeLineCount() const
{
    return static_cast<std::size_t>(m_window->tapeView()->model()->rowCount());
}

// Out of sight, the line is first brought into view with the scroll bar, as far as needed.
void WindowSession::clickTapeLine(long line)
{
    vornel::app::TapeView* view = m_window->tapeView();
    QScrollBar* bar = view->verticalScrollBar();
    const int row = static_cast<int>(line);
    const int rows = view->visibleRows();
    const int top = bar->value();
    int wanted = top;
    if (row < top)
        wanted = row;
    else if (row > top + rows - 1)
        wanted = row - rows + 1;
    if (wanted != top && !scrollTo(bar, wanted))
        failLater("line " + std::to_string(lineNumber()) +
                  ": the tape view did not scroll to line " + std::to_string(line));
    const QRect r = view->visualRect(view->model()->index(row, 0));
    clickAt(view->viewport(), r.center());
}

std::size_t WindowSession::entryLength() const
{
    return static_cast<std::size_t>(m_window->entryField()->text().size());
}

// A click in the field, then the caret keys: Home, Right to the position, Shift+Right over the
// characters to select.
void WindowSession::placeCaret(std::size_t position, std::size_t length)
{
    vornel::app::FilteredLineEdit* entry = m_window->entryField();
    clickCentre(entry);
    pressKey(entry, Qt::Key_Home);
    for (std::size_t i = 0; i < position; ++i)
        pressKey(entry, Qt::Key_Right);
    for (std::size_t i = 0; i < length; ++i)
        pressKey(entry, Qt::Key_Right, Qt::ShiftModifier);
}

void WindowSession::closeBox()
{
    if (QWindow* handle = m_window->windowHandle())
        handle->close();
    else
        m_window->close();
}

// The control that the focus widget belongs to: a radio item stands for its group.
// The system's clipboard as Qt holds it; Ctrl+V and Ctrl+C as keys to the focused widget.
void WindowSession::putOnClipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string WindowSession::shownClipboard() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void WindowSession::pasteKey()
{
    QWidget* target = QApplication::focusWidget();
    pressKey(target ? target : m_window.get(), Qt::Key_V, Qt::ControlModifier);
}

void WindowSession::copyKey()
{
    QWidget* target = QApplication::focusWidget();
    pressKey(target ? target : m_window.get(), Qt::Key_C, Qt::ControlModifier);
}

std::string WindowSession::focusName() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget())
        for (int i = 0; i < vornel::kControlCount; ++i)
            if (m_window->control(static_cast<Control>(i)) == w)
                return std::string(vornel::controlName(static_cast<Control>(i)));
    if (!focus)
        return "(none)";
    return "(" + focus->objectName().toStdString() + ")";
}

ShownState WindowSession::shownState() const
{
    ShownState s;
    vornel::app::TapeView* view = m_window->tapeView();
    const QAbstractItemModel* model = view->model();
    const int rows = model->rowCount();
    s.lines.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const QByteArray line =
            model->data(model->index(i, 0), vornel::app::TapeModel::LineBytesRole).toByteArray();
        s.lines.emplace_back(line.constData(), static_cast<std::size_t>(line.size()));
    }
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    s.selected = selected.size() == 1 ? selected.front().row() : selected.isEmpty() ? -1 : -2;
    const QModelIndex first = view->indexAt(QPoint(1, 1));
    s.top = first.isValid() ? first.row() : 0;

    const vornel::app::FilteredLineEdit* entry = m_window->entryField();
    s.entry = bytesOf(entry->text());
    if (entry->hasSelectedText()) {
        s.caret = static_cast<std::size_t>(entry->selectionStart());
        s.selection = static_cast<std::size_t>(entry->selectionLength());
    } else {
        s.caret = static_cast<std::size_t>(entry->cursorPosition());
    }
    s.focus = focusName();

    const vornel::Form& form = m_window->form();
    s.calculator = form.calculator();

    int enabled = 0;
    for (Control c : vornel::kKeypad)
        enabled += m_window->button(c)->isEnabled() ? 1 : 0;
    s.keypad = enabled == static_cast<int>(vornel::kKeypad.size()) ? "enabled"
               : enabled == 0                                      ? "disabled"
                                                                   : "partly enabled";
    const Control groups[3] = {Control::PrecisionGroup, Control::PrintSelectGroup,
                               Control::PrintColGroup};
    for (int g = 0; g < 3; ++g)
        s.groups[g] = m_window->radioGroup(groups[g])->checkedId();

    s.editformText = bytesOf(m_editForm->edit1()->text());
    s.opSign = vornel::operatorMark(m_editForm->editForm().OpSign);
    return s;
}

} // namespace replay
