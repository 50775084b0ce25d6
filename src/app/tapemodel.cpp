// The tape's list model.
#include "app/tapemodel.h"

#include <QSize>
#include <utility>

#include "app/spokentapeline.h"

namespace vornel::app {

TapeModel::TapeModel(vornel::Tape& tape, QFont font, QObject* parent)
    : QAbstractListModel(parent), m_tape(tape), m_font(std::move(font)),
      m_rows(static_cast<int>(tape.count()))
{
    // Lines already on the tape were counted into m_rows above; from here on the tape's notices
    // keep that count in step.
    m_tape.setObserver(this);
}

TapeModel::~TapeModel()
{
    // The tape is still used here, so it must outlive the model.
    m_tape.setObserver(nullptr);
}

int TapeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

QModelIndex TapeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The limit is m_rows, not the tape's count, so lines not yet announced get no index.
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rows)
        return {};
    return createIndex(row, column);
}

QVariant TapeModel::data(const QModelIndex& index, int role) const
{
    // Either count can be the smaller: m_rows while insertions wait to be told, the tape's while a
    // removal is being announced, when its lines are already gone.
    if (!index.isValid() || index.row() >= m_rows ||
        static_cast<std::size_t>(index.row()) >= m_tape.count())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        std::string_view line = m_tape.line(index.row()).substr(0, kShownBytes);
        return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    }
    // The line's bytes whole, neither cut to kShownBytes nor decoded.
    case LineBytesRole: {
        const std::string_view line = m_tape.line(index.row());
        return QByteArray(line.data(), static_cast<qsizetype>(line.size()));
    }
    case Qt::AccessibleTextRole:
        return accessibleText(index.row());
    case Qt::FontRole:
        return m_font;
    case Qt::SizeHintRole:
        return QSize(1, kRowHeight);
    default:
        return {};
    }
}

QString TapeModel::accessibleText(int row) const
{
    if (row < 0 || row >= m_rows || static_cast<std::size_t>(row) >= m_tape.count())
        return {};
    const std::string spoken = spokenTapeLine(m_tape.line(row).substr(0, kShownBytes));
    return QString::fromUtf8(spoken.data(), static_cast<qsizetype>(spoken.size()));
}

// The tape has changed already when it tells; the rows the view knows are counted here so
// that the view sees the old count until the notice.
void TapeModel::holdNotices()
{
    // Until releaseNotices, adjoining insertions gather into one run, and only the latest
    // selection and top are kept.
    m_holding = true;
}

void TapeModel::releaseNotices()
{
    m_holding = false;
    // Rows go first, as the selection or top told next may lie in the new ones.
    tellHeldLines();
    // The optional tells "nothing held" from a held -1, which means no line is selected.
    if (const std::optional<long> selected = std::exchange(m_heldSelected, std::nullopt))
        Q_EMIT selectionFollows(*selected);
    if (const std::optional<long> top = std::exchange(m_heldTop, std::nullopt))
        Q_EMIT topFollows(*top);
}

void TapeModel::tellHeldLines()
{
    if (m_heldCount == 0)
        return;
    // The count is cleared before the view is told, so a nested call finds nothing to announce
    // twice. A run of 3 lines from 10 becomes rows 10 to 12.
    const std::size_t first = m_heldFirst, count = std::exchange(m_heldCount, 0);
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    m_rows += static_cast<int>(count);
    endInsertRows();
}

void TapeModel::linesInserted(std::size_t first, std::size_t count)
{
    if (m_holding) {
        // With 5 lines held from 10, an insertion at 15 extends the run; one at 12 has the run
        // told first and starts another.
        if (m_heldCount > 0 && first != m_heldFirst + m_heldCount)
            tellHeldLines();
        if (m_heldCount == 0)
            m_heldFirst = first;
        m_heldCount += count;
        return;
    }
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    m_rows += static_cast<int>(count);
    endInsertRows();
}

void TapeModel::linesRemoved(std::size_t first, std::size_t count)
{
    // Removals are not held. The tape's line numbers already count the held insertions, so the
    // view must learn of those first.
    tellHeldLines();
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
    m_rows -= static_cast<int>(count);
    endRemoveRows();
}

void TapeModel::lineChanged(std::size_t i)
{
    // Without this, a line in the held run could lie beyond m_rows and index would return an
    // invalid index.
    tellHeldLines();
    const QModelIndex at = index(static_cast<int>(i));
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
}

void TapeModel::selectionChanged(long selected)
{
    if (m_holding)
        m_heldSelected = selected;
    else
        Q_EMIT selectionFollows(selected);
}
void TapeModel::topChanged(long top)
{
    if (m_holding)
        m_heldTop = top;
    else
        Q_EMIT topFollows(top);
}

} // namespace vornel::app
