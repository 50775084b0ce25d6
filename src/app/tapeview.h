// The tape view ResultListBox: a list of 19-pixel rows whose selection and top visible line are
// the core tape's. The user's own selection (a click or a key) is reported, never applied here:
// the core selects the line and the view follows it.
#pragma once

#include <QListView>

#include "core/tape.h"

namespace vornel::app {

class TapeModel;

class TapeView : public QListView {
    Q_OBJECT
public:
    TapeView(vornel::Tape& tape, TapeModel* model, QWidget* parent = nullptr);

    // The whole rows the view shows.
    int visibleRows() const;

Q_SIGNALS:
    // The user selected line `row` by a click or a key.
    void lineChosen(long row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void followSelection(long selected);
    void followTop(long top);

    vornel::Tape& m_tape;
    bool m_following = false;
    bool m_userKey = false; // a key of the user's is being handled
};

} // namespace vornel::app
