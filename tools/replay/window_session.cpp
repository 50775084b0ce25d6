// The script on the real windows.
#include "window_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/mainwindow.h"
#include "app/progressdialog.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"
#include "core/form.h"
#include "script_text.h"
#include "window_input.h"

using vornel::Control;

namespace vornel::replay {

namespace {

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

} // namespace

WindowSession::WindowSession(std::ostream& out, const std::string& journalFolder)
    : ScriptRunner(out, journalFolder)
{
    m_answerer = std::make_unique<ModalAnswerer>(*this);
    qApp->installEventFilter(m_answerer.get());
    startWindow();
}

// The close box: the window hands its whole state to the journal as it closes.
void WindowSession::closeWindowForRestart()
{
    m_window->close();
    QCoreApplication::processEvents();
}

void WindowSession::dropWindow()
{
    m_window->setJournal(nullptr);
    m_window.reset();
    m_editForm = nullptr;
    m_aboutForm = nullptr;
    QCoreApplication::processEvents();
}

void WindowSession::startWindow()
{
    m_window = std::make_unique<vornel::app::MainWindow>(&printers());
    // A script's output never depends on how long its commands take.
    m_window->progress().setMinimumDuration(vornel::app::WindowProgress::kNever);
    m_editForm = new vornel::app::EditFormDialog(m_window.get());
    m_aboutForm = new vornel::app::AboutForm(m_window.get());
    m_window->setDialogs(m_editForm, m_aboutForm);
    m_window->setJournal(&journal());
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

} // namespace vornel::replay
