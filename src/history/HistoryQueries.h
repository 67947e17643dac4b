#pragma once

#include "HistoryTypes.h"

#include <QList>
#include <QSqlDatabase>

// What the History window and the service report read: meters, their visits, a visit's records,
// snapshots and their differences, and a visit as CSV. Reads only; each call is one query.

struct MeterSummary {
    QString serial;
    QString model; // of its latest visit
    qint64 lastVisitMs = 0;
    int visits = 0;
};

struct VisitSummary {
    qint64 visit = 0;
    qint64 startedMs = 0;
    std::optional<qint64> endedMs; // none while open, or when the tool never reached its farewell
    VisitStart start;
};

struct SetEntry {
    qint64 seq = 0;
    qint64 visit = 0;
    qint64 atMs = 0;
    SetRecord record;
};

struct SnapshotEntry {
    qint64 seq = 0;
    qint64 visit = 0;
    qint64 atMs = 0;
    SnapshotKind kind = SnapshotKind::AsFound;
    QString fileName;
    QList<SnapshotLine> lines;
};

struct ResultEntry {
    qint64 seq = 0;
    qint64 visit = 0;
    qint64 atMs = 0;
    QString procedure;
    QJsonObject figures;
};

struct SetFilter {
    std::optional<int> index;
    std::optional<SetOrigin> origin;
};

// One index of two snapshots side by side.
struct SnapshotRow {
    int index = -1;
    std::optional<QString> first;
    std::optional<QString> second;
    bool differs = false;
};

struct SnapshotDifference {
    QList<SnapshotRow> rows; // the first snapshot's indexes in its order, then those only the second has
    int differing = 0;
};

// Whether two values are the same setting: the same text, or two numbers of equal value (the meter
// writes its own number of decimals).
bool SameSetting(const std::optional<QString>& first, const std::optional<QString>& second);
SnapshotDifference CompareSnapshots(const SnapshotEntry& first, const SnapshotEntry& second);

class HistoryQueries {
public:
    explicit HistoryQueries(QSqlDatabase db) : m_db(std::move(db)) {}

    // Latest visit first.
    QList<MeterSummary> meters() const;
    // A meter's visits, latest first.
    QList<VisitSummary> visitsOf(const QString& serial) const;
    std::optional<VisitSummary> visit(qint64 visit) const;
    // The visit begun last; none in an empty history.
    std::optional<qint64> latestVisit() const;
    // A visit's set records in the order they were made, each with what followed it folded in: the
    // outcome of its latest follow-up and the latest value read back.
    QList<SetEntry> setsOf(qint64 visit, const SetFilter& filter = {}) const;
    // A meter's snapshots over all its visits, oldest first.
    QList<SnapshotEntry> snapshotsOf(const QString& serial) const;
    QList<ResultEntry> resultsOf(qint64 visit) const;

    // A visit's set records as CSV (UTF-8, CR LF, a header line).
    QString visitCsv(qint64 visit) const;
    // Writes visitCsv into a file, complete or not at all; false with error when it cannot.
    bool exportVisitCsv(qint64 visit, const QString& fileName, QString* error) const;

private:
    QSqlDatabase m_db;
};
