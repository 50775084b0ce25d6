// The tape view ResultListBox: a list of 19-pixel rows whose selection and top visible line are
// the core tape's. The view lays out nothing and keeps nothing per line: row r stands at
// (r - top) * 19 pixels, the vertical scroll bar's value is the top line, and only the rows
// shown are read from the model when painted, so that a tape of a million lines grows, shrinks
// and scrolls at once.
//
// The user's own selection (a click or a key) is reported as lineChosen, never applied here: the
// core selects the line and the view follows it. Qt's own moves of the current row (when rows are
// removed, or when the view takes the focus) are never reported.
#pragma once

#include <QAbstractItemView>

#include "core/tape.h"

namespace vornel::app {

class TapeModel;

class TapeView : public QAbstractItemView {
    Q_OBJECT
public:
    TapeView(vornel::Tape& tape, TapeModel* model, QWidget* parent = nullptr);

    TapeModel* tapeModel() const { return m_model; }

    // The whole rows the view shows.
    int visibleRows() const;
    // The line in the top row, as the scroll bar's value says.
    long topRow() const;
    // The selected line, or -1.
    long selectedRow() const;
    // Where line `row` stands in the viewport; empty when the line does not exist.
    QRect rowRect(long row) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

Q_SIGNALS:
    // The user selected line `row` by a click or a key.
    void lineChosen(long row);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;

    void rowsInserted(const QModelIndex& parent, int first, int last) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    long rowCount() const;
    void followSelection(long selected);
    void followTop(long top);
    void followRows(long changedFrom);
    void updateScrollRange();
    void setHoverRow(long row);

    vornel::Tape& m_tape;
    TapeModel* m_model;
    // Set while the view follows the core, so that the scroll bar's moves are not reported back.
    bool m_following = false;
    long m_hoverRow = -1;
};

} // namespace vornel::app
