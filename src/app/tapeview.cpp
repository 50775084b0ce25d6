// The tape view: the core decides the selection and the top line, the view shows them.
#include "app/tapeview.h"

#include <QMouseEvent>
#include <QScrollBar>

#include "app/tapemodel.h"

namespace vornel::app {

TapeView::TapeView(vornel::Tape& tape, TapeModel* model, QWidget* parent)
    : QListView(parent), m_tape(tape)
{
    setModel(model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The top line moves only when the core moves it.
    setAutoScroll(false);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);

    connect(model, &TapeModel::selectionFollows, this, &TapeView::followSelection);
    connect(model, &TapeModel::topFollows, this, &TapeView::followTop);
    // Scrolling by the scroll bar or the wheel moves the core's top line too.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_following)
            m_tape.setTop(value);
    });
}

int TapeView::visibleRows() const
{
    const int rows = viewport()->height() / TapeModel::kRowHeight;
    return rows < 1 ? 1 : rows;
}

void TapeView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    m_tape.setViewRows(visibleRows());
    followTop(m_tape.top());
}

void TapeView::followSelection(long selected)
{
    m_following = true;
    if (selected < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex at = model()->index(static_cast<int>(selected), 0);
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    }
    m_following = false;
}

void TapeView::followTop(long top)
{
    m_following = true;
    // The scroll range follows the rows only at the next layout; the top line must be set now.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(static_cast<int>(top));
    m_following = false;
}

// Only a user's key moves the line chosen. Qt moves the current row itself when rows are
// removed or inserted; that is no choice of the user's, and the line it names may be gone.
void TapeView::keyPressEvent(QKeyEvent* event)
{
    m_userKey = true;
    QListView::keyPressEvent(event);
    m_userKey = false;
}

void TapeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    if (m_userKey && !m_following && current.isValid())
        Q_EMIT lineChosen(current.row());
}

// A click asks the core to select the line; the view then follows the core's selection. A drag
// selects nothing.
void TapeView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && event->button() == Qt::LeftButton)
        Q_EMIT lineChosen(at.row());
}

void TapeView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void TapeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

} // namespace vornel::app
