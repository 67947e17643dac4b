/*
 * Gathers one visit's record from the history and derives, for each index, the value it was found
 * with and the value it was left at. Collect loads the summary, the visit's sets and results, and
 * the meter's snapshots narrowed to this visit. It then folds the sets by index into changes and
 * builds the points of every curve a set touched. foundValue and leftValue read only the sets and
 * snapshots held in the record, so Collect fills those first.
 */
#include "VisitRecord.h"

#include "NumberText.h"
#include "core/dictionary/CurveIndexes.h"

#include <QDateTime>
#include <QRegularExpression>

#include <map>

namespace {
// Two passes: the first looks only at as-found snapshots, the second at all of them. Within a
// pass, the first snapshot in list order holding a value for the index wins; lines without a value
// are skipped.
std::optional<QString> SnapshotValue(const QList<SnapshotEntry>& snapshots, int index) {
    // An as-found snapshot tells how the meter was found; any other is the next best witness.
    for (const bool asFoundOnly : {true, false}) {
        for (const SnapshotEntry& snapshot : snapshots) {
            if (asFoundOnly && snapshot.kind != SnapshotKind::AsFound)
                continue;
            for (const SnapshotLine& line : snapshot.lines)
                if (line.index == index && line.value)
                    return line.value;
        }
    }
    return std::nullopt;
}

std::optional<double> Number(const std::optional<QString>& text) {
    // Absent text gives no number; otherwise WholeTextNumber decides.
    return text ? WholeTextNumber(*text) : std::nullopt;
}

// A point is kept only where both its voltage and its flow parse, so the list can be shorter than
// kPoints and its positions no longer match the point numbers.
QList<QPointF> Points(const CurveIndexes::Curve& curve,
                      const std::function<std::optional<QString>(int)>& valueOf) {
    QList<QPointF> points;
    for (int point = 1; point <= CurveIndexes::kPoints; ++point) {
        const std::optional<double> volts = Number(valueOf(CurveIndexes::VoltIndex(curve, point)));
        const std::optional<double> flow = Number(valueOf(CurveIndexes::FlowIndex(curve, point)));
        if (volts && flow)
            points.append({*volts, *flow});
    }
    return points;
}
} // namespace

std::optional<VisitRecord> VisitRecord::Collect(const HistoryQueries& queries, qint64 visit) {
    const std::optional<VisitSummary> summary = queries.visit(visit);
    if (!summary)
        return std::nullopt;
    VisitRecord record;
    record.visit = *summary;
    record.sets = queries.setsOf(visit);
    record.results = queries.resultsOf(visit);
    // snapshotsOf is asked by serial, so snapshots of the meter's other visits are filtered out
    // here.
    for (const SnapshotEntry& snapshot : queries.snapshotsOf(summary->start.meter.serial))
        if (snapshot.visit == visit)
            record.snapshots.append(snapshot);

    // A std::map keeps the changes ordered by index, which gives the table its order.
    std::map<int, IndexChange> changes;
    for (const SetEntry& entry : std::as_const(record.sets)) {
        const SetRecord& set = entry.record;
        IndexChange& change = changes[set.index];
        // Only the first set of an index fixes its index and its as-found value. Later sets
        // overwrite the name (when they give one), as-left, read-back and outcome, so these come
        // from the last set.
        if (change.sets++ == 0) {
            change.index = set.index;
            change.asFound = record.foundValue(set.index);
        }
        change.name = set.name.isEmpty() ? change.name : set.name;
        change.asLeft = set.written;
        change.readBack = set.readBack;
        change.outcome = set.outcome;
        // What made it, with the recall's file or the command where there is one.
        const QString origin =
            OriginText(set.origin) +
            (set.originDetail.isEmpty() ? QString() : QStringLiteral(" ") + set.originDetail);
        if (!change.origins.contains(origin))
            change.origins.append(origin);
    }
    for (auto& [index, change] : changes) {
        // A value never read (a password, say) cannot be said to have changed.
        change.changed = change.asFound && !SameSetting(change.asFound, record.leftValue(index));
        record.changes.append(change);
    }

    // A curve is drawn only when some set wrote one of its point indexes; both lines take each
    // point from foundValue and leftValue.
    for (const CurveIndexes::Curve& curve : CurveIndexes::kCurves) {
        const bool edited = std::any_of(record.sets.cbegin(), record.sets.cend(), [&](const SetEntry& e) {
            return CurveIndexes::IsPointIndex(curve, e.record.index);
        });
        if (!edited)
            continue;
        record.curves.append({curve.curve, Points(curve, [&](int i) { return record.foundValue(i); }),
                              Points(curve, [&](int i) { return record.leftValue(i); })});
    }
    return record;
}

std::optional<QString> VisitRecord::foundValue(int index) const {
    // The first set of the index decides: its value from before the set, else the snapshots. An
    // index never set also falls back to the snapshots.
    for (const SetEntry& entry : sets)
        if (entry.record.index == index)
            return entry.record.before ? entry.record.before : SnapshotValue(snapshots, index);
    return SnapshotValue(snapshots, index);
}

std::optional<QString> VisitRecord::leftValue(int index) const {
    // Walks the sets newest first. A set that was neither read back nor accepted is passed over
    // for an older one; when none qualifies, the value found stands.
    for (auto entry = sets.crbegin(); entry != sets.crend(); ++entry) {
        const SetRecord& set = entry->record;
        if (set.index != index)
            continue;
        if (set.readBack)
            return set.readBack;
        if (set.outcome == SetOutcome::Accepted)
            return set.written;
    }
    return foundValue(index);
}

QString VisitRecord::nameOf(int index) const {
    // The first non-empty name in set order wins.
    for (const SetEntry& entry : sets)
        if (entry.record.index == index && !entry.record.name.isEmpty())
            return entry.record.name;
    return {};
}

QString VisitFileName(const VisitSummary& visit, const QString& extension) {
    // Characters outside letters, digits, dot, underscore and dash become "_", so "AB 12/3" gives
    // "AB_12_3". The stamp is the visit's start in local time.
    QString serial = visit.start.meter.serial.trimmed();
    serial.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(visit.startedMs).toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    return QStringLiteral("KZ9-%1-%2.%3")
        .arg(serial.isEmpty() ? QStringLiteral("unknown") : serial, stamp, extension);
}
