/*
 * Holds a table model's own deque of the recorder's entries, tracked by recorder sequence numbers.
 * catchUp brings it up to the recorder's total: either a reset to the newest entries when
 * everything is new, or removal of the oldest rows followed by an insertion of the new ones. It
 * also updates the count on the newest row it already holds. Texts are made through TrafficText
 * only when a view asks. TrafficFilter reads each row's IndexRole and keeps the rows whose index
 * is in a set parsed from the user's text.
 */
#include "TrafficModel.h"

#include "TrafficText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// Differs from -1, the value of an entry without an index, and from any parsed index, so a failed
// item matches no row.
constexpr int kNoSuchIndex = -2;
}

// Starting at the recorder's first sequence makes the first catchUp take in every entry still
// held.
TrafficModel::TrafficModel(const LinkRecorder& recorder, QObject* parent)
    : QAbstractTableModel(parent), m_recorder(recorder), m_next(recorder.firstSequence()) {}

void TrafficModel::catchUp() {
    // The newest entry taken in may have counted more requests since.
    if (!m_rows.empty() && m_next - 1 >= m_recorder.firstSequence()) {
        const TrafficEntry& newest = m_recorder.at(m_next - 1);
        if (newest.count != m_rows.back().count) {
            m_rows.back().count = newest.count;
            const int row = int(m_rows.size()) - 1;
            // Only the Note column is signalled as changed, so views only repaint that cell.
            emit dataChanged(index(row, NoteColumn), index(row, NoteColumn));
        }
    }
    const qint64 total = m_recorder.total();
    // Entries dropped by the recorder before they were taken in are skipped: with m_next 100,
    // first 150 and total 180, the model takes in 150 to 179, so fresh is 30.
    const qint64 from = std::max(m_next, m_recorder.firstSequence());
    const qint64 fresh = total - from;
    if (fresh <= 0)
        return;
    const qint64 capacity = LinkRecorder::kCapacity;
    // When the fresh entries alone fill the limit, none of the held rows could stay, so one reset
    // replaces them all with the newest capacity entries.
    if (fresh >= capacity) {
        // Everything shown has gone from the record meanwhile.
        beginResetModel();
        m_rows.clear();
        for (qint64 sequence = total - capacity; sequence < total; ++sequence)
            m_rows.push_back(m_recorder.at(sequence));
        endResetModel();
    } else {
        // The oldest rows go first, so the row count never exceeds the limit. For example, with 8
        // rows held, 5 fresh entries and a limit of 10, the overflow is 3: rows 0 to 2 are
        // removed, then rows 5 to 9 are inserted.
        const qint64 overflow = qint64(m_rows.size()) + fresh - capacity;
        if (overflow > 0) {
            beginRemoveRows({}, 0, int(overflow - 1));
            m_rows.erase(m_rows.begin(), m_rows.begin() + overflow);
            endRemoveRows();
        }
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(fresh) - 1);
        for (qint64 sequence = from; sequence < total; ++sequence)
            m_rows.push_back(m_recorder.at(sequence));
        endInsertRows();
    }
    // The next call starts after the last entry taken in.
    m_next = total;
}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    // Out-of-range rows get an empty value instead of reaching the deque.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficEntry& row = entry(index.row());
    // Returned for any column; the filter asks it of column 0.
    if (role == IndexRole)
        return int(row.index);
    if (role == Qt::TextAlignmentRole && index.column() == ReplyColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case TimeColumn:
        return TrafficText::Time(row.atMs);
    case DirectionColumn:
        return TrafficText::Direction(row.kind);
    case LineColumn:
        return TrafficText::Line(row);
    case ReplyColumn:
        return TrafficText::ReplyTime(row);
    case NoteColumn:
        return TrafficText::Note(row);
    default:
        return {};
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles are ordered as the Column enum.
    static const char* const titles[ColumnCount] = {"Time", "Dir", "Line", "Reply", "Note"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

std::set<int> TrafficFilter::ParseIndexes(const QString& text) {
    std::set<int> indexes;
    // Commas and whitespace in any mix separate items, and empty pieces are skipped: "22, 38"
    // gives {22, 38}, "22,,22" gives {22}, and an empty text gives an empty set.
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString& item : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = item.toInt(&ok);
        // A number beyond any index names no line: it shows nothing rather than everything.
        indexes.insert(ok ? index : kNoSuchIndex);
    }
    return indexes;
}

void TrafficFilter::setIndexes(std::set<int> indexes) {
    // An unchanged set leaves the current filtering in place.
    if (indexes == m_indexes)
        return;
    m_indexes = std::move(indexes);
    // Reapplies filterAcceptsRow to every source row.
    invalidateRowsFilter();
}

bool TrafficFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_indexes.empty())
        return true;
    // Rows without an index return -1, so they only pass while the set is empty.
    const int index = sourceModel()->index(sourceRow, 0, sourceParent).data(TrafficModel::IndexRole).toInt();
    return m_indexes.count(index) > 0;
}
