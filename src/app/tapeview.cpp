// The tape view: the core decides the selection and the top line, the view shows them. Every
// position is worked out from the top line and the row height, so no change of the tape costs
// the view more than the rows it shows.
#include "app/tapeview.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>

#include "app/tapemodel.h"
#include "app/tapeviewaccessible.h"

namespace vornel::app {

namespace {
constexpr int kRow = TapeModel::kRowHeight;

// The tape's scroll bar repaints only when it would look different. On a long tape a line
// appended moves the range and the value by one, which moves the slider by no pixel; painting
// the scroll bar anew would cost more than painting the rows. The look is compared once the
// change is done, so that the steps of one change (the range, then the value) cost one look.
class TapeScrollBar : public QScrollBar {
public:
    explicit TapeScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderValueChange && change != SliderRangeChange &&
            change != SliderStepsChange) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (m_lookDue)
            return;
        m_lookDue = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_lookDue = false;
                if (look() != m_painted)
                    update();
            },
            Qt::QueuedConnection);
    }

    void paintEvent(QPaintEvent* event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // What the painted scroll bar shows of its value: the slider, and the arrows that a style
    // may show disabled at either end.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    Look m_painted;
    bool m_lookDue = false;
};
} // namespace

TapeView::TapeView(vornel::Tape& tape, TapeModel* model, QWidget* parent)
    : QAbstractItemView(parent), m_tape(tape), m_model(model)
{
    installTapeViewAccessibility(this);
    setVerticalScrollBar(new TapeScrollBar(this));
    setModel(model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The top line moves only when the core moves it.
    setAutoScroll(false);
    setDragEnabled(false);
    setTextElideMode(Qt::ElideNone);
    verticalScrollBar()->setSingleStep(1);

    connect(model, &TapeModel::selectionFollows, this, &TapeView::followSelection);
    connect(model, &TapeModel::topFollows, this, &TapeView::followTop);
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int) { followRows(first); });
    // Scrolling by the scroll bar or the wheel moves the core's top line too.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_following)
            m_tape.setTop(value);
    });
    updateGeometries();
}

int TapeView::visibleRows() const
{
    const int rows = viewport()->height() / kRow;
    return rows < 1 ? 1 : rows;
}

long TapeView::topRow() const
{
    return verticalScrollBar()->value();
}

long TapeView::selectedRow() const
{
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? -1 : selected.front().row();
}

long TapeView::rowCount() const
{
    return m_model->rowCount();
}

QRect TapeView::rowRect(long row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const long y = (row - topRow()) * kRow;
    // Far from the view a line's place would not fit an int; it is off the view either way.
    const long far = 1L << 24;
    return QRect(0, static_cast<int>(std::clamp(y, -far, far)), viewport()->width(), kRow);
}

QRect TapeView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model)
        return {};
    return rowRect(index.row());
}

QModelIndex TapeView::indexAt(const QPoint& point) const
{
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const long row = topRow() + point.y() / kRow;
    return row < rowCount() ? m_model->index(static_cast<int>(row)) : QModelIndex();
}

// Asked by Qt, not by the core: it moves the scroll bar, which the core follows as it follows
// the user's scrolling.
void TapeView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const long row = index.row();
    const long top = topRow();
    const long rows = visibleRows();
    long newTop = top;
    if (hint == PositionAtTop)
        newTop = row;
    else if (hint == PositionAtBottom)
        newTop = row - rows + 1;
    else if (hint == PositionAtCenter)
        newTop = row - rows / 2;
    else if (row < top)
        newTop = row;
    else if (row >= top + rows)
        newTop = row - rows + 1;
    verticalScrollBar()->setValue(static_cast<int>(std::max(0L, newTop)));
}

int TapeView::horizontalOffset() const
{
    return 0;
}

int TapeView::verticalOffset() const
{
    return verticalScrollBar()->value() * kRow;
}

bool TapeView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

// The core selects; Qt's own selecting (a drag, a rubber band) does nothing.
void TapeView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags) {}

QRegion TapeView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const long top = topRow();
    const long bottom = top + visibleRows();
    for (const QItemSelectionRange& range : selection) {
        const long first = std::max<long>(range.top(), top);
        const long last = std::min<long>(range.bottom(), bottom);
        if (first <= last)
            region += rowRect(first).united(rowRect(last));
    }
    return region;
}

// The scroll range is the lines less the rows shown, a page the rows shown: one scroll step is
// one line, as in a list that scrolls by items.
void TapeView::updateScrollRange()
{
    const bool following = m_following;
    m_following = true;
    QScrollBar* bar = verticalScrollBar();
    const int rows = visibleRows();
    if (bar->pageStep() != rows)
        bar->setPageStep(rows);
    bar->setRange(0, static_cast<int>(std::max(0L, rowCount() - rows)));
    bar->setValue(static_cast<int>(m_tape.top()));
    m_following = following;
}

void TapeView::updateGeometries()
{
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

// The rows shown are painted anew: on the raster backing store, moving the rows still shown
// costs more than painting them.
void TapeView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TapeView::initViewItemOption(QStyleOptionViewItem* option) const
{
    QAbstractItemView::initViewItemOption(option);
    if (!iconSize().isValid()) {
        const int size = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
        option->decorationSize = QSize(size, size);
    }
    option->decorationPosition = QStyleOptionViewItem::Left;
    option->viewItemPosition = QStyleOptionViewItem::OnlyOne;
}

// The rows from the first changed one on show other lines now, if they are shown at all.
void TapeView::followRows(long changedFrom)
{
    updateScrollRange();
    tapeViewRowsChanged(this);
    if (changedFrom < topRow() + visibleRows() + 1)
        viewport()->update();
}

void TapeView::rowsInserted(const QModelIndex& parent, int first, int last)
{
    QAbstractItemView::rowsInserted(parent, first, last);
    followRows(first);
}

void TapeView::followSelection(long selected)
{
    const bool following = m_following;
    m_following = true;
    const long before = selectedRow();
    if (selected < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex at = m_model->index(static_cast<int>(selected));
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    }
    m_following = following;
    if (before != selected)
        tapeViewSelectionChanged(this, selected);
}

void TapeView::followTop(long top)
{
    const bool following = m_following;
    m_following = true;
    verticalScrollBar()->setValue(static_cast<int>(top));
    m_following = following;
}

// The view moves no row by itself: the tape's keys choose a line (TapeKeyboard), and the core
// selects it.
QModelIndex TapeView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return {};
}

// The tape's keys are taken before the view sees them (TapeKeyboard); what comes here is not the
// tape's (Alt with a letter, for the menu and the buttons) and goes on to the window.
void TapeView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
}

// Taking the focus makes no line current: Qt's item view would make the first line current here.
void TapeView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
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

void TapeView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void TapeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TapeView::setHoverRow(long row)
{
    if (row == m_hoverRow)
        return;
    viewport()->update(rowRect(m_hoverRow));
    m_hoverRow = row;
    viewport()->update(rowRect(m_hoverRow));
}

bool TapeView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        const QModelIndex at = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
        setHoverRow(at.isValid() ? at.row() : -1);
        break;
    }
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHoverRow(-1);
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void TapeView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    m_tape.setViewRows(visibleRows());
    updateGeometries();
}

// Paints the rows the event's area touches, each as a list paints its items: the delegate draws
// the row with the state of a list's item (selected, current with the focus, under the mouse).
void TapeView::paintEvent(QPaintEvent* event)
{
    QAbstractItemDelegate* delegate = itemDelegate();
    if (!delegate)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());

    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    const QItemSelectionModel* selections = selectionModel();

    const QRect area = event->rect();
    const long top = topRow();
    const long first = top + std::max(0, area.top()) / kRow;
    const long last = std::min(rowCount() - 1, top + std::max(0, area.bottom()) / kRow);
    for (long row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(static_cast<int>(row));
        option.rect = rowRect(row);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            if (!(m_model->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                option.palette.setCurrentColorGroup(QPalette::Disabled);
            } else {
                option.palette.setCurrentColorGroup(QPalette::Normal);
            }
        }
        if (focus && current == index)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, row == m_hoverRow);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace vornel::app
