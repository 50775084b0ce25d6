// The tape view's rows: on the screen they look as the rows of Qt's own list over the same model
// and delegate, in every state of the tape (scrolled, selected, grown, shrunk), and only the user's
// own click or key chooses a line; the view never reports Qt's own moves of its current row.
#include <QIdentityProxyModel>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "app/tapemodel.h"
#include "tape_lines.h"
#include "windowfixture.h"

using vornel::testing::amountLine;

namespace {

// Qt's list, set up as a tape list of 19-pixel rows, over the tape's model through a proxy that
// passes every row and role on unchanged.
class ReferenceList {
public:
    explicit ReferenceList(vornel::app::TapeView* view) : m_view(view)
    {
        m_proxy.setSourceModel(view->model());
        m_list = std::make_unique<QListView>(view->parentWidget());
        m_list->setModel(&m_proxy);
        m_list->setUniformItemSizes(true);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_list->setTextElideMode(Qt::ElideNone);
        m_list->setWordWrap(false);
        m_list->setFont(view->font());
        m_list->setFocusPolicy(Qt::ClickFocus);
        m_list->setGeometry(view->geometry());
        m_list->lower();
        m_list->show();
    }

    // The list shows the tape's top line and selected line.
    QImage grab(const vornel::Tape& tape)
    {
        if (tape.selected() < 0)
            m_list->selectionModel()->clear();
        else
            m_list->selectionModel()->setCurrentIndex(
                m_proxy.index(static_cast<int>(tape.selected()), 0),
                QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();
        m_list->verticalScrollBar()->setValue(static_cast<int>(tape.top()));
        QCoreApplication::processEvents();
        return m_list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private:
    vornel::app::TapeView* m_view;
    QIdentityProxyModel m_proxy;
    std::unique_ptr<QListView> m_list;
};

// What the screen shows of the view once the pending paints are done: the parts the view chose
// not to paint anew must still be right.
QImage grabView(vornel::app::TapeView* view)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
    return view->screen()
        ->grabWindow(view->window()->winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(WindowTest, tape_rows_look_as_a_lists_rows_in_every_state)
{
    vornel::Tape& tape = window->form().tape();
    vornel::app::TapeView* view = window->tapeView();
    ReferenceList list(view);
    const auto same = [&](const char* state) -> QImage {
        const QImage ours = grabView(view);
        const QImage want = list.grab(tape);
        EXPECT_EQ(ours.size(), want.size()) << state;
        EXPECT_TRUE(ours == want) << state;
        if (ours != want) {
            ours.save(QStringLiteral("tape-view-%1.png").arg(QLatin1String(state)));
            want.save(QStringLiteral("tape-list-%1.png").arg(QLatin1String(state)));
        }
        return ours;
    };

    const QImage empty = same("empty tape");
    for (long i = 0; i < 12; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    const QImage shortTape = same("12 lines, no scroll bar");
    EXPECT_FALSE(shortTape == empty);
    tape.select(4);
    same("line 4 selected");
    for (long i = 12; i < 40; ++i)
        tape.append(amountLine(std::to_string(i * 1000) + ".50", '+'));
    tape.setTop(tape.count() - 5);
    same("40 lines scrolled to the end, with the scroll bar");
    tape.select(30);
    const QImage selected30 = same("line 30 selected");
    tape.setTop(10);
    const QImage scrolled = same("scrolled to line 10");
    EXPECT_FALSE(scrolled == selected30);
    tape.insert(12, amountLine("777.50", '+'));
    same("a line inserted in the view");
    tape.remove(31);
    same("the selected line removed");
    tape.replace(15, std::string(60, '9') + " +");
    same("a line wider than the view");
    // On a long tape a line appended at the end moves the slider by no pixel.
    for (long i = 40; i < 5000; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    tape.setTop(tape.count() - 5);
    same("5000 lines scrolled to the end");
    tape.append(amountLine("5000.50", '+'));
    tape.setTop(tape.count() - 5);
    same("a line appended to 5000, scrolled into view");
    tape.setTop(tape.count() - 40);
    same("scrolled up from the end");
    tape.clear();
    same("cleared");
}

TEST_F(WindowTest, only_a_click_or_a_key_in_the_tape_view_chooses_a_line)
{
    vornel::Tape& tape = window->form().tape();
    for (long i = 0; i < 40; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    vornel::app::TapeView* view = window->tapeView();
    QSignalSpy chosen(view, &vornel::app::TapeView::lineChosen);
    tape.select(10);
    QCoreApplication::processEvents();

    // Qt moves its current row when the current line goes, and makes a row current when the
    // view takes the focus: neither is the user's choice.
    tape.remove(10);
    EXPECT_EQ(tape.selected(), -1);
    view->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    tape.removeFrom(20);
    tape.clear();
    for (long i = 0; i < 40; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    tape.select(5);
    tape.remove(3);
    EXPECT_EQ(tape.selected(), 4);
    EXPECT_EQ(view->selectedRow(), 4);
    EXPECT_EQ(chosen.count(), 0);

    // A click on a row chooses its line; a click below the last line or with the right button
    // chooses nothing.
    tape.setTop(8);
    QCoreApplication::processEvents();
    const QRect row = view->rowRect(12);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toLongLong(), 12);
    EXPECT_EQ(tape.selected(), 12);
    EXPECT_EQ(view->selectedRow(), 12);
    EXPECT_EQ(focused(), entry);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->rowRect(14).center());
    EXPECT_EQ(chosen.count(), 0);
    tape.removeFrom(10);
    QCoreApplication::processEvents();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(5, view->viewport()->height() - 3));
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(WindowTest, tape_view_scroll_bar_value_is_the_top_line)
{
    vornel::Tape& tape = window->form().tape();
    vornel::app::TapeView* view = window->tapeView();
    for (long i = 0; i < 100; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), 100 - view->visibleRows());
    EXPECT_EQ(bar->pageStep(), view->visibleRows());
    tape.setTop(50);
    EXPECT_EQ(bar->value(), 50);
    EXPECT_EQ(view->topRow(), 50);
    EXPECT_EQ(view->indexAt(view->rowRect(50).center()).row(), 50);
    // The user's scrolling moves the core's top line.
    QTest::keyClick(bar, Qt::Key_PageDown);
    EXPECT_EQ(tape.top(), 50 + view->visibleRows());
    // Removing lines limits the range and the top line with it.
    tape.removeFrom(30);
    EXPECT_EQ(bar->maximum(), 30 - view->visibleRows());
    EXPECT_EQ(bar->value(), tape.top());
    EXPECT_EQ(tape.top(), 30 - view->visibleRows());
}

TEST_F(WindowTest, the_wheel_scrolls_the_tape_by_lines_and_the_core_follows)
{
    vornel::Tape& tape = window->form().tape();
    vornel::app::TapeView* view = window->tapeView();
    for (long i = 0; i < 100; ++i)
        tape.append(amountLine(std::to_string(i) + ".50", '+'));
    tape.setTop(50);
    const QPoint at = view->viewport()->rect().center();
    const auto wheel = [&](int delta) {
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    const long lines = QApplication::wheelScrollLines();
    wheel(-120);
    EXPECT_EQ(tape.top(), 50 + lines);
    EXPECT_EQ(view->topRow(), 50 + lines);
    wheel(120);
    wheel(120);
    EXPECT_EQ(tape.top(), 50 - lines);
    EXPECT_EQ(tape.selected(), -1);
}
