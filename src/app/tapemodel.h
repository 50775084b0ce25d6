// The list model over the core's tape: the rows are the tape's lines, read when shown, so that
// a tape of a million lines costs the view no copy. The tape tells the model of every change;
// the model passes the selection and the top visible line on to the view as signals.
#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <optional>

#include "core/tape.h"

namespace vornel::app {

class TapeModel : public QAbstractListModel, public vornel::TapeObserver {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 19;
    // A row shows the beginning of its line, cut at the view's right edge: no more bytes than a
    // row could ever show are turned into text, so that a line of a hundred megabytes costs
    // the view no copy of it.
    static constexpr std::size_t kShownBytes = 4096;
    // The whole line, byte for byte, as a QByteArray.
    static constexpr int LineBytesRole = Qt::UserRole + 1;

    TapeModel(vornel::Tape& tape, QFont font, QObject* parent = nullptr);
    ~TapeModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // What a screen reader says for line `row` (spokenTapeLine). The accessible list's rows and
    // Qt::AccessibleTextRole read it here.
    QString accessibleText(int row) const;

    // While held, lines appended one after another reach the view as one notice at the release,
    // and the selection and the top line as their last values; any other change tells the view
    // of the lines held first.
    void holdNotices();
    void releaseNotices();

    void linesInserted(std::size_t first, std::size_t count) override;
    void linesRemoved(std::size_t first, std::size_t count) override;
    void lineChanged(std::size_t index) override;
    void selectionChanged(long selected) override;
    void topChanged(long top) override;

Q_SIGNALS:
    void selectionFollows(long selected);
    void topFollows(long top);

private:
    vornel::Tape& m_tape;
    QFont m_font;
    int m_rows = 0; // the rows the view has been told of
    void tellHeldLines();
    bool m_holding = false;
    std::size_t m_heldFirst = 0;
    std::size_t m_heldCount = 0;
    std::optional<long> m_heldSelected;
    std::optional<long> m_heldTop;
};

} // namespace vornel::app
