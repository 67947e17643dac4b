/*
 * Reads the history back for display, comparison and export. Every query goes through EachRow on
 * m_db, so a statement that fails to prepare or run yields no rows: an empty list or an absent
 * value, never an error. Visits, sets, snapshots and results come back as the value types the
 * recording side takes, with JSON columns parsed again and unrecognized outcome, origin or kind
 * texts replaced by a default. visitCsv lays a visit's set records out as CSV, and exportVisitCsv
 * writes that text to a file in one step.
 */
#include "HistoryQueries.h"

#include "NumberText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSqlQuery>

#include <functional>

namespace {
// NULL becomes absent, while an empty text stays a present empty string.
std::optional<QString> Optional(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Runs a query with its values bound in order and hands each row to take.
void EachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
             const std::function<void(const QSqlQuery&)>& take) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        return;
    while (query.next())
        take(query);
}

// The column order fixes what VisitOf reads: 0 seq, 1 start, 2 end, 3 serial, 4 model, 5 identity
// JSON, 6 to 8 tool version, port and technician. The end is the latest VisitEnd time of the
// visit, NULL while it has none.
const QString kVisitColumns = QStringLiteral("v.seq, v.at_ms, (SELECT MAX(e.at_ms) FROM visit_ends e WHERE "
                                             "e.visit = v.seq), v.serial, v.model, v.identity, "
                                             "v.tool_version, v.port, v.technician FROM visits v");

VisitSummary VisitOf(const QSqlQuery& q) {
    VisitSummary visit{q.value(0).toLongLong(), q.value(1).toLongLong(), std::nullopt, {}};
    if (!q.value(2).isNull())
        visit.endedMs = q.value(2).toLongLong();
    visit.start.meter = {q.value(3).toString(), q.value(4).toString(),
                         QJsonDocument::fromJson(q.value(5).toString().toUtf8()).object()};
    visit.start.toolVersion = q.value(6).toString();
    visit.start.port = q.value(7).toString();
    visit.start.technician = q.value(8).toString();
    return visit;
}

QList<SnapshotLine> LinesOf(const QString& json) {
    QList<SnapshotLine> lines;
    for (const QJsonValue& row : QJsonDocument::fromJson(json.toUtf8()).array()) {
        // Each row is a two-element array [index, value]; a value that is not a string, such as
        // null, becomes absent, and a malformed document gives no lines.
        const QJsonValue value = row.toArray().at(1);
        lines.append(
            {row.toArray().at(0).toInt(), value.isString() ? std::optional(value.toString()) : std::nullopt});
    }
    return lines;
}

// Quoted only when it holds a comma, quote or line break, with quotes doubled: a"b,c becomes
// "a""b,c".
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}
} // namespace

// Two absent values are the same and one absent value differs; present ones are compared by
// SameValueText.
bool SameSetting(const std::optional<QString>& first, const std::optional<QString>& second) {
    if (!first || !second)
        return !first && !second;
    return SameValueText(*first, *second);
}

// Lines are matched by index and each match is removed from onlySecond, so a line of second pairs
// with at most one line of first. Rows follow first's order, then second's unmatched lines: first
// {1:a, 2:b} and second {2:b, 3:c} give rows 1 (a, absent), 2 (b, b) and 3 (absent, c), with
// differing 2.
SnapshotDifference CompareSnapshots(const SnapshotEntry& first, const SnapshotEntry& second) {
    SnapshotDifference difference;
    QList<SnapshotLine> onlySecond = second.lines;
    const auto add = [&](int index, const std::optional<QString>& a, const std::optional<QString>& b) {
        const bool differs = !SameSetting(a, b);
        difference.rows.append({index, a, b, differs});
        difference.differing += differs ? 1 : 0;
    };
    for (const SnapshotLine& line : first.lines) {
        const auto match = std::find_if(onlySecond.begin(), onlySecond.end(),
                                        [&](const SnapshotLine& other) { return other.index == line.index; });
        std::optional<QString> other;
        if (match != onlySecond.end()) {
            other = match->value;
            onlySecond.erase(match);
        }
        add(line.index, line.value, other);
    }
    for (const SnapshotLine& line : onlySecond)
        add(line.index, std::nullopt, line.value);
    return difference;
}

QList<MeterSummary> HistoryQueries::meters() const {
    QList<MeterSummary> meters;
    EachRow(m_db,
            QStringLiteral(
                "SELECT serial, model, last_visit_ms, visit_count FROM meters ORDER BY last_visit_ms DESC"),
            {}, [&](const QSqlQuery& q) {
                // Fields map in select order to serial, model, latest visit time and visit count,
                // newest first.
                meters.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(),
                               q.value(3).toInt()});
            });
    return meters;
}

QList<VisitSummary> HistoryQueries::visitsOf(const QString& serial) const {
    QList<VisitSummary> visits;
    EachRow(m_db,
            QStringLiteral("SELECT ") + kVisitColumns +
                QStringLiteral(" WHERE v.serial = ? ORDER BY v.seq DESC"),
            {serial}, [&](const QSqlQuery& q) { visits.append(VisitOf(q)); });
    return visits;
}

std::optional<VisitSummary> HistoryQueries::visit(qint64 visit) const {
    std::optional<VisitSummary> found;
    EachRow(m_db, QStringLiteral("SELECT ") + kVisitColumns + QStringLiteral(" WHERE v.seq = ?"), {visit},
            [&](const QSqlQuery& q) { found = VisitOf(q); });
    return found;
}

std::optional<qint64> HistoryQueries::latestVisit() const {
    std::optional<qint64> latest;
    // MAX over no rows still returns one NULL row, so an empty history gives no value rather than
    // 0.
    EachRow(m_db, QStringLiteral("SELECT MAX(seq) FROM visits"), {}, [&](const QSqlQuery& q) {
        if (!q.value(0).isNull())
            latest = q.value(0).toLongLong();
    });
    return latest;
}

QList<SetEntry> HistoryQueries::setsOf(qint64 visit, const SetFilter& filter) const {
    // A set recorded as it left the link takes its outcome from its latest follow-up and its
    // read-back from the latest follow-up that holds one.
    QString sql = QStringLiteral(
        "SELECT s.seq, s.visit, s.at_ms, s.idx, s.name, s.value_before, s.value_written, "
        "COALESCE((SELECT f.value_read_back FROM set_follow_ups f WHERE f.set_seq = s.seq AND "
        "f.value_read_back IS NOT NULL ORDER BY f.seq DESC LIMIT 1), s.value_read_back), "
        "COALESCE((SELECT f.outcome FROM set_follow_ups f WHERE f.set_seq = s.seq ORDER BY f.seq DESC "
        "LIMIT 1), s.outcome), s.origin, s.origin_detail FROM set_records s WHERE s.visit = ?");
    // Each optional filter adds an AND clause and appends its value, so bound values stay in
    // placeholder order: visit, then index, then origin.
    QVariantList values{visit};
    if (filter.index) {
        sql += QStringLiteral(" AND s.idx = ?");
        values.append(*filter.index);
    }
    if (filter.origin) {
        sql += QStringLiteral(" AND s.origin = ?");
        values.append(OriginText(*filter.origin));
    }
    QList<SetEntry> sets;
    EachRow(m_db, sql + QStringLiteral(" ORDER BY s.seq"), values, [&](const QSqlQuery& q) {
        SetEntry entry{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), {}};
        SetRecord& r = entry.record;
        r.index = q.value(3).toInt();
        r.name = q.value(4).toString();
        r.before = Optional(q.value(5));
        r.written = q.value(6).toString();
        r.readBack = Optional(q.value(7));
        // An outcome or origin text that is not recognized falls back to Accepted or Edit.
        r.outcome = OutcomeFromText(q.value(8).toString()).value_or(SetOutcome::Accepted);
        r.origin = OriginFromText(q.value(9).toString()).value_or(SetOrigin::Edit);
        r.originDetail = q.value(10).toString();
        sets.append(entry);
    });
    return sets;
}

QList<SnapshotEntry> HistoryQueries::snapshotsOf(const QString& serial) const {
    QList<SnapshotEntry> snapshots;
    // Snapshots are chosen by the visit's serial, so those of every visit of the meter come back,
    // oldest first; an unrecognized kind text reads as AsFound.
    EachRow(m_db,
            QStringLiteral("SELECT s.seq, s.visit, s.at_ms, s.kind, s.file_name, s.lines FROM snapshots s "
                           "JOIN visits v ON v.seq = s.visit WHERE v.serial = ? ORDER BY s.seq"),
            {serial}, [&](const QSqlQuery& q) {
                snapshots.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                                  SnapshotKindFromText(q.value(3).toString()).value_or(SnapshotKind::AsFound),
                                  q.value(4).toString(), LinesOf(q.value(5).toString())});
            });
    return snapshots;
}

QList<ResultEntry> HistoryQueries::resultsOf(qint64 visit) const {
    QList<ResultEntry> results;
    EachRow(m_db,
            QStringLiteral(
                "SELECT seq, visit, at_ms, procedure, figures FROM results WHERE visit = ? ORDER BY seq"),
            {visit}, [&](const QSqlQuery& q) {
                // Figures that do not parse as a JSON object come back as an empty object.
                results.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                                q.value(3).toString(),
                                QJsonDocument::fromJson(q.value(4).toString().toUtf8()).object()});
            });
    return results;
}

QString HistoryQueries::visitCsv(qint64 visit) const {
    QStringList lines{QStringLiteral("Time,Index,Parameter,Before,Written,Read back,Outcome,Origin,Detail")};
    // The rows carry the outcome and read-back that setsOf takes from the latest follow-ups.
    for (const SetEntry& entry : setsOf(visit)) {
        const SetRecord& r = entry.record;
        // Absent before and read-back values become empty fields, so an absent value and an empty
        // one look the same in the CSV.
        const QStringList fields{
            QDateTime::fromMSecsSinceEpoch(entry.atMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
            QString::number(r.index),
            r.name,
            r.before.value_or(QString()),
            r.written,
            r.readBack.value_or(QString()),
            OutcomeText(r.outcome),
            OriginText(r.origin),
            r.originDetail};
        QStringList quoted;
        for (const QString& field : fields)
            quoted.append(CsvField(field));
        lines.append(quoted.join(u','));
    }
    // Lines end in CRLF, the last one included.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool HistoryQueries::exportVisitCsv(qint64 visit, const QString& fileName, QString* error) const {
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed write
    // leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(visitCsv(visit).toUtf8()) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
