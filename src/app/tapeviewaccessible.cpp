// The tape view's accessible list and its rows. Row interfaces are made only for the rows a
// screen reader asks for, and let go when lines are added or removed, since a row's number then
// names another line.
#include "app/tapeviewaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include "app/tapemodel.h"
#include "app/tapeview.h"

namespace vornel::app {

namespace {

class TapeRowAccessible : public QAccessibleInterface {
public:
    TapeRowAccessible(TapeView* view, int row) : m_view(view), m_row(row) {}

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
        const bool selected = m_view->selectedRow() == m_row;
        s.selected = selected;
        s.focused = selected && m_view->hasFocus();
        const long top = m_view->topRow();
        if (m_row < top || m_row >= top + m_view->visibleRows())
            s.offscreen = true;
        return s;
    }

private:
    QPointer<TapeView> m_view;
    int m_row;
};

class TapeViewAccessible : public QAccessibleWidget {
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

void installTapeViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(tapeViewFactory);
        return true;
    }();
    (void)installed;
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
}

void tapeViewRowsChanged(TapeView* view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace vornel::app
