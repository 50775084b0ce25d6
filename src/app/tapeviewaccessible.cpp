// The tape view's accessible list and its rows. Row interfaces are made only for the rows a
// screen reader asks for, and let go when lines are added or removed, since a row's number then
// names another line.
#include "app/tapeviewaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include "app/tapemodel.h"
#include "app/tapeview.h"

namespace vornel::app {

namespace {

// A row is a list item, and also the one cell of its row in the table the list offers for its
// selection (below).
class TapeRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TapeRowAccessible(TapeView* view, int row) : m_view(view), m_row(row) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isValid() const override { return m_view && m_row < m_view->tapeModel()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return m_view->tapeModel()->accessibleText(m_row);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_view->rowRect(m_row);
        return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const bool selected = isSelected();
        s.selected = selected;
        s.focused = selected && m_view->hasFocus();
        const long top = m_view->topRow();
        if (m_row < top || m_row >= top + m_view->visibleRows())
            s.offscreen = true;
        return s;
    }

    bool isSelected() const override { return isValid() && m_view->selectedRow() == m_row; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<TapeView> m_view;
    int m_row;
};

// The list. Qt's bridge to AT-SPI (as of Qt 6.4) has no selection interface for a list; it
// offers a table's, whose selected rows are the selection a screen reader reads. The tape is a
// table of one column, each row one line.
class TapeViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TapeViewAccessible(TapeView* view) : QAccessibleWidget(view, QAccessible::List)
    {
        TapeModel* model = view->tapeModel();
        const auto forget = [this] { forgetRows(); };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, forget);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget);
        QObject::connect(model, &QAbstractItemModel::modelReset, view, forget);
    }
    ~TapeViewAccessible() override { forgetRows(); }

    TapeView* view() const { return static_cast<TapeView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return view()->tapeModel()->rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto it = m_rows.constFind(index); it != m_rows.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* row = new TapeRowAccessible(view(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto it = m_rows.constBegin(); it != m_rows.constEnd(); ++it)
            if (it.value() == id)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const long selected = view()->selectedRow();
        if (view()->hasFocus() && selected >= 0)
            return child(static_cast<int>(selected));
        return nullptr;
    }

    // The table: one column, a row for each line, the selected line the one selected row.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const int row : selectedRows())
            cells << child(row);
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return view()->selectedRow() >= 0 ? 1 : 0; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return childCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        const long selected = view()->selectedRow();
        return selected >= 0 ? QList<int>{static_cast<int>(selected)} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && view()->selectedRow() == row; }
    // Selecting a row chooses its line, as a click does; the tape keeps one line selected, so
    // nothing unselects one.
    bool selectRow(int row) override
    {
        if (row < 0 || row >= childCount())
            return false;
        Q_EMIT view()->lineChosen(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetRows(); }

private:
    void forgetRows()
    {
        for (const QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
        m_rows.clear();
    }

    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface* tapeViewFactory(const QString& className, QObject* object)
{
    if (object && object->isWidgetType() &&
        className == QLatin1String(TapeView::staticMetaObject.className()))
        return new TapeViewAccessible(static_cast<TapeView*>(object));
    return nullptr;
}

} // namespace

// The line that has the focus in the view, as a screen reader is told it: the selected line,
// while the view has the focus.
void tellFocusedLine(TapeView* view)
{
    const long row = view->selectedRow();
    if (!QAccessible::isActive() || !view->hasFocus() || row < 0)
        return;
    QAccessibleEvent focus(view, QAccessible::Focus);
    focus.setChild(static_cast<int>(row));
    QAccessible::updateAccessibility(&focus);
}

void installTapeViewAccessibility(TapeView* view)
{
    static const bool installed = [] {
        QAccessible::installFactory(tapeViewFactory);
        return true;
    }();
    (void)installed;
    // Qt tells the view's own focus once the focus has moved, after this signal: the line is
    // told after that, from the event loop, so that it comes as the focus within the list.
    QObject::connect(qApp, &QApplication::focusChanged, view, [view](QWidget*, QWidget* now) {
        if (now == view)
            QMetaObject::invokeMethod(
                view, [view] { tellFocusedLine(view); }, Qt::QueuedConnection);
    });
}

void tapeViewSelectionChanged(TapeView* view, long row)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
    if (row >= 0) {
        QAccessibleEvent selection(view, QAccessible::Selection);
        selection.setChild(static_cast<int>(row));
        QAccessible::updateAccessibility(&selection);
    }
    // The focus moves with the selection while the view has it.
    tellFocusedLine(view);
}

void tapeViewRowsChanged(TapeView* view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace vornel::app
