#pragma once

#include "HistoryQueries.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

// An index written in a visit, as the meter was found and left.
struct IndexChange {
    int index = -1;
    QString name;
    std::optional<QString> asFound;            // the value held before the first set; none when never read
    QString asLeft;                            // the value the last set wrote
    std::optional<QString> readBack;           // of the last set
    SetOutcome outcome = SetOutcome::Accepted; // of the last set
    int sets = 0;
    QStringList origins;  // what made the sets, each once, in order
    bool changed = false; // found, and left at another setting
};

// A calibration curve written in a visit: its points as found and as left, as (voltage, flow).
struct CurveChange {
    int curve = 1;
    QList<QPointF> asFound;
    QList<QPointF> asLeft;
};

// What the service report of one visit shows, gathered from the history's queries.
struct VisitRecord {
    VisitSummary visit;
    QList<SetEntry> sets;
    QList<IndexChange> changes; // by index
    QList<ResultEntry> results;
    QList<SnapshotEntry> snapshots; // the visit's own, oldest first
    QList<CurveChange> curves;

    // The visit's record; none when the history holds no such visit.
    static std::optional<VisitRecord> Collect(const HistoryQueries& queries, qint64 visit);

    // The value an index held when the visit found it: the value before its first set, else what a
    // snapshot of the visit holds (an as-found one first).
    std::optional<QString> foundValue(int index) const;
    // The value it was left at: what the meter read back after its last set, else what that set
    // wrote when the meter took it; the value found where no set of it reached the meter.
    std::optional<QString> leftValue(int index) const;
    // The name the visit's sets give an index; empty when none wrote it.
    QString nameOf(int index) const;
};

// KZ9-<serial>-<yyyy-mm-dd-hhmm>.<extension>, from the visit's start; characters a file name cannot
// hold become "_".
QString VisitFileName(const VisitSummary& visit, const QString& extension);
