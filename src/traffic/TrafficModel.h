#pragma once

#include "LinkRecorder.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <deque>
#include <set>

// The lines of the traffic window: a copy of the recorder's newest entries, at most
// LinkRecorder::kCapacity of them, taken in when the window asks (so a paused window keeps what it
// shows). Texts are made only for the rows a view asks for.
class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, DirectionColumn, LineColumn, ReplyColumn, NoteColumn, ColumnCount };
    // The index an entry concerns (an int, -1 for none), for the filter.
    static constexpr int IndexRole = Qt::UserRole + 1;

    explicit TrafficModel(const LinkRecorder& recorder, QObject* parent = nullptr);

    // Takes in what the recorder has added since the last call, and the newest count of the row
    // last taken in, dropping the oldest rows past the limit.
    void catchUp();

    const TrafficEntry& entry(int row) const { return m_rows[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const LinkRecorder& m_recorder;
    std::deque<TrafficEntry> m_rows;
    qint64 m_next = 0; // the recorder's sequence number of the next entry to take in
};

// The rows of chosen indexes; all rows while none is chosen.
class TrafficFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // The indexes in a text such as "23" or "22, 38"; nothing for an empty text.
    static std::set<int> ParseIndexes(const QString& text);
    void setIndexes(std::set<int> indexes);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::set<int> m_indexes;
};
