/*
 * Writes the service history. Each record call lays out its content in the column order of its
 * kind's TrailTable, and append() gives it the next sequence number and chained hash inside one
 * immediate transaction that also moves trail_head. The connection and prepared statements come
 * into being on the first record call or open(); a failure in any transaction drops both and turns
 * the history off, after which record calls return 0. For the open visit the object keeps its
 * number and serial and the last value read per index, which supplies a set's missing
 * before-value.
 */
#include "History.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>

#include <vector>

namespace {
// A text as stored: never a null string, which the driver would write as NULL.
QVariant Text(const QString& text) {
    // A null QString would be stored as NULL, so it becomes an empty text, which also hashes as a
    // text of length 0; only an absent optional gives NULL.
    return text.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(text);
}
QVariant Text(const std::optional<QString>& text) {
    return text ? Text(*text) : QVariant();
}

// Only a present value of a password index is masked; an absent one stays absent and is stored as
// NULL.
std::optional<QString> Masked(int index, const std::optional<QString>& value) {
    if (value && IsPasswordIndex(index))
        return QString::fromLatin1(kPasswordMask);
    return value;
}

QString Compact(const QJsonDocument& document) {
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

qint64 Now() {
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

struct History::Statements {
    explicit Statements(const QSqlDatabase& db) : begin(db), head(db), setHead(db), commit(db), rollback(db) {
        for (size_t i = 0; i < TrailTables().size(); ++i)
            insert.emplace_back(db);
    }

    bool prepare(QString* error) {
        bool ok = begin.prepare(QStringLiteral("BEGIN IMMEDIATE")) &&
                  head.prepare(QStringLiteral("SELECT seq, hash FROM trail_head")) &&
                  setHead.prepare(QStringLiteral(
                      "INSERT OR REPLACE INTO trail_head (one, seq, hash) VALUES (1, ?, ?)")) &&
                  commit.prepare(QStringLiteral("COMMIT")) && rollback.prepare(QStringLiteral("ROLLBACK"));
        for (const TrailTable& table : TrailTables()) {
            if (!ok)
                break;
            // With three content columns places is ", ?, ?, ?", giving VALUES (?, ?, ?, ?, ?):
            // seq, hash, then the content in column order, which is the order append() binds.
            const QString places = QStringLiteral(", ?").repeated(table.columns.size());
            ok = insert[size_t(table.kind)].prepare(
                QStringLiteral("INSERT INTO %1 (seq, hash, %2) VALUES (?, ?%3)")
                    .arg(table.table, table.columns.join(u','), places));
        }
        // A table or column that the statements name but the file lacks makes preparing fail.
        if (!ok)
            *error = QStringLiteral("its tables do not fit this version of the tool");
        return ok;
    }

    QSqlQuery begin, head, setHead, commit, rollback;
    std::vector<QSqlQuery> insert; // by TrailKind
};

History::History(HistoryChoice choice, QObject* parent)
    : QObject(parent), m_choice(std::move(choice)),
      m_state(m_choice.off ? State::Disabled : State::Unopened) {}

History::~History() = default;

// Only the first call opens; later calls report the state, so a failed file is not retried in this
// run.
bool History::open() {
    if (m_state != State::Unopened)
        return isOn();
    const HistoryOpening opening = OpenHistoryFile(m_connection, filePath());
    if (opening.ok) {
        auto statements = std::make_unique<Statements>(m_connection.database());
        QString error;
        if (statements->prepare(&error)) {
            m_statements = std::move(statements);
            m_state = State::On;
        } else {
            // The statements hold queries on the connection and must be gone before it closes.
            statements.reset();
            m_connection.close();
            m_state = State::Failed;
            raise(HistoryOffNotice(filePath(), error));
            return false;
        }
    } else {
        m_state = State::Failed;
    }
    if (!opening.notice.isEmpty())
        raise(opening.notice);
    return isOn();
}

QSqlDatabase History::database() const {
    return isOn() ? m_connection.database() : QSqlDatabase();
}

// The open visit gets its VisitEnd record before the new Visit record, and values read in it no
// longer serve as before-values.
qint64 History::beginVisit(const VisitStart& start) {
    endVisit();
    m_lastRead.clear();
    const MeterIdentity& meter = start.meter;
    m_visit = append(TrailKind::Visit,
                     {Now(), Text(meter.serial), Text(meter.model), Compact(QJsonDocument(meter.other)),
                      Text(start.toolVersion), Text(start.port), Text(start.technician)});
    m_visitSerial = meter.serial;
    return m_visit;
}

// While history is off m_visit stays 0, so each call goes to beginVisit and returns 0.
qint64 History::visitFor(const VisitStart& start) {
    if (m_visit != 0 && m_visitSerial == start.meter.serial)
        return m_visit;
    return beginVisit(start);
}

void History::endVisit() {
    if (m_visit == 0)
        return;
    append(TrailKind::VisitEnd, {Now(), m_visit});
    m_visit = 0;
}

void History::noteRead(int index, const QString& value) {
    if (!IsPasswordIndex(index))
        m_lastRead.insert(index, value);
}

// A missing before-value is taken from the last read of this index in the visit: a read of 5 then
// a set to 7 records before 5, and afterwards the read-back, or 7 when accepted without one, is
// the value held.
qint64 History::recordSet(const SetRecord& record) {
    const int index = record.index;
    std::optional<QString> before = record.before;
    if (!before && m_lastRead.contains(index))
        before = m_lastRead.value(index);
    const qint64 seq = append(
        TrailKind::Set, {Now(), m_visit, index, Text(record.name), Text(Masked(index, before)),
                         Text(Masked(index, record.written)), Text(Masked(index, record.readBack)),
                         OutcomeText(record.outcome), OriginText(record.origin), Text(record.originDetail)});
    // What the meter now holds, as far as the flow knows it.
    if (record.readBack)
        noteRead(index, *record.readBack);
    else if (record.outcome == SetOutcome::Accepted)
        noteRead(index, record.written);
    return seq;
}

qint64 History::recordFollowUp(const SetFollowUp& followUp) {
    const int index = followUp.index;
    const qint64 seq =
        append(TrailKind::SetFollowUp, {Now(), m_visit, followUp.set, OutcomeText(followUp.outcome),
                                        Text(Masked(index, followUp.readBack))});
    if (followUp.readBack)
        noteRead(index, *followUp.readBack);
    return seq;
}

qint64 History::recordSnapshot(SnapshotKind kind, const QList<SnapshotLine>& lines, const QString& fileName) {
    QJsonArray rows;
    for (const SnapshotLine& line : lines) {
        const std::optional<QString> value = Masked(line.index, line.value);
        rows.append(QJsonArray{line.index, value ? QJsonValue(*value) : QJsonValue()});
    }
    return append(TrailKind::Snapshot,
                  {Now(), m_visit, SnapshotKindText(kind), Text(fileName), Compact(QJsonDocument(rows))});
}

qint64 History::recordResult(const QString& procedure, const QJsonObject& figures) {
    return append(TrailKind::Result, {Now(), m_visit, Text(procedure), Compact(QJsonDocument(figures))});
}

// BEGIN IMMEDIATE takes the write lock before trail_head is read, so no other instance can append
// between reading the head and writing; a head at seq 41 gives 42 chained from its hash, and no
// head gives 1 chained from TrailStart().
qint64 History::append(TrailKind kind, const QVariantList& content) {
    if (!open())
        return 0;
    Statements& s = *m_statements;
    if (!s.begin.exec()) {
        fail(s.begin.lastError().text());
        return 0;
    }
    // The head cursor is finished before the rollback, which undoes any part already written;
    // fail() then turns the history off.
    const auto failed = [&](const QSqlQuery& query) {
        const QString reason = query.lastError().text();
        s.head.finish();
        s.rollback.exec();
        fail(reason);
        return qint64(0);
    };
    if (!s.head.exec())
        return failed(s.head);
    const bool hasHead = s.head.next();
    const qint64 seq = hasHead ? s.head.value(0).toLongLong() + 1 : 1;
    const QByteArray previous = hasHead ? s.head.value(1).toByteArray() : TrailStart();
    s.head.finish();

    const TrailTable& table = TrailTableOf(kind);
    const QByteArray hash = TrailHash(previous, table.tag, seq, content);
    QSqlQuery& insert = s.insert[size_t(kind)];
    insert.bindValue(0, seq);
    insert.bindValue(1, hash);
    for (int i = 0; i < content.size(); ++i)
        insert.bindValue(2 + i, content[i]);
    if (!insert.exec())
        return failed(insert);
    // The head moves in the same transaction as the entry, so after a commit both name the same
    // newest entry.
    s.setHead.bindValue(0, seq);
    s.setHead.bindValue(1, hash);
    if (!s.setHead.exec())
        return failed(s.setHead);
    if (!s.commit.exec())
        return failed(s.commit);
    emit recorded(seq);
    return seq;
}

// Statements go before the connection they use closes; open() then returns false, so every record
// call returns 0.
void History::fail(const QString& reason) {
    m_statements.reset();
    m_connection.close();
    m_state = State::Failed;
    raise(HistoryOffNotice(filePath(), QStringLiteral("writing failed: ") + reason));
}

void History::raise(const QString& notice) {
    m_notice = notice;
    emit noticeRaised(notice);
}
