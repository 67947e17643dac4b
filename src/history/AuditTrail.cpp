/*
 * Keeps a hash chain over records spread across six tables that share one sequence number. Each
 * record's hash is SHA-256 over the previous record's hash, its table tag, its seq and its column
 * values, starting from TrailStart. trail_head holds the last seq and hash. VerifyTrail reads
 * every table, orders all records by seq, recomputes the chain and compares its end with
 * trail_head, returning the first break it finds. TrailCheckText turns that result into a
 * sentence.
 */
#include "AuditTrail.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <map>
#include <optional>

namespace {
// Each field carries a type letter. Integers are widened to 8 bytes and texts are prefixed with
// their length, so "ab","c" and "a","bc" hash differently.
void PutField(QCryptographicHash& hash, const QVariant& value) {
    if (value.isNull()) {
        hash.addData(QByteArrayView("N"));
        return;
    }
    const int type = value.typeId();
    // Int, UInt and LongLong widen alike, so the same number hashes the same whichever of these
    // types the driver returns.
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt) {
        char bytes[8];
        qToBigEndian<qint64>(value.toLongLong(), bytes);
        hash.addData(QByteArrayView("I"));
        hash.addData(QByteArrayView(bytes, 8));
        return;
    }
    // Every other type, doubles included, is hashed through its text form.
    const QByteArray text = value.toString().toUtf8();
    char length[4];
    qToBigEndian<quint32>(quint32(text.size()), length);
    hash.addData(QByteArrayView("T"));
    hash.addData(QByteArrayView(length, 4));
    hash.addData(text);
}

struct Entry {
    const TrailTable* table;
    QByteArray hash;
    // Values in table.columns order, so at_ms comes first.
    QVariantList content;
};

QString Described(qint64 seq, const Entry& entry) {
    // Slot 0 is at_ms, the first column of every table.
    const qint64 atMs = entry.content.value(0).toLongLong();
    return QStringLiteral("record %1 (%2, %3)")
        .arg(seq)
        .arg(entry.table->tag, QDateTime::fromMSecsSinceEpoch(atMs).toString(Qt::ISODate));
}

TrailCheck Bad(qint64 seq, const QString& problem) {
    // Not intact, no record count, the seq where the check stopped.
    return {false, 0, seq, problem};
}
} // namespace

const std::array<TrailTable, 6>& TrailTables() {
    // TrailTableOf uses the kind's value as a position here, so this order has to follow
    // TrailKind's.
    static const std::array<TrailTable, 6> tables{{
        {TrailKind::Visit,
         QStringLiteral("visit"),
         QStringLiteral("visits"),
         {QStringLiteral("at_ms"), QStringLiteral("serial"), QStringLiteral("model"),
          QStringLiteral("identity"), QStringLiteral("tool_version"), QStringLiteral("port"),
          QStringLiteral("technician")}},
        {TrailKind::VisitEnd,
         QStringLiteral("visit end"),
         QStringLiteral("visit_ends"),
         {QStringLiteral("at_ms"), QStringLiteral("visit")}},
        {TrailKind::Set,
         QStringLiteral("set"),
         QStringLiteral("set_records"),
         {QStringLiteral("at_ms"), QStringLiteral("visit"), QStringLiteral("idx"), QStringLiteral("name"),
          QStringLiteral("value_before"), QStringLiteral("value_written"), QStringLiteral("value_read_back"),
          QStringLiteral("outcome"), QStringLiteral("origin"), QStringLiteral("origin_detail")}},
        {TrailKind::Snapshot,
         QStringLiteral("snapshot"),
         QStringLiteral("snapshots"),
         {QStringLiteral("at_ms"), QStringLiteral("visit"), QStringLiteral("kind"),
          QStringLiteral("file_name"), QStringLiteral("lines")}},
        {TrailKind::Result,
         QStringLiteral("result"),
         QStringLiteral("results"),
         {QStringLiteral("at_ms"), QStringLiteral("visit"), QStringLiteral("procedure"),
          QStringLiteral("figures")}},
        {TrailKind::SetFollowUp,
         QStringLiteral("set follow-up"),
         QStringLiteral("set_follow_ups"),
         {QStringLiteral("at_ms"), QStringLiteral("visit"), QStringLiteral("set_seq"),
          QStringLiteral("outcome"), QStringLiteral("value_read_back")}},
    }};
    return tables;
}

const TrailTable& TrailTableOf(TrailKind kind) {
    return TrailTables().at(size_t(kind));
}

QByteArray TrailStart() {
    return QByteArray(32, '\0');
}

QByteArray TrailHash(const QByteArray& previous, const QString& tag, qint64 seq,
                     const QVariantList& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous);
    // Hashing the tag means a record moved to another table fails the check.
    PutField(hash, tag);
    PutField(hash, seq);
    for (const QVariant& field : content)
        PutField(hash, field);
    return hash.result();
}

TrailCheck VerifyTrail(const QSqlDatabase& db) {
    // The map sorts records of all tables by seq; twice keeps the smallest seq that appeared in
    // two rows.
    std::map<qint64, Entry> entries;
    std::optional<qint64> twice;
    for (const TrailTable& table : TrailTables()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("SELECT seq, hash, %1 FROM %2").arg(table.columns.join(u','), table.table)))
            return Bad(
                0,
                QStringLiteral("the table %1 cannot be read: %2").arg(table.table, query.lastError().text()));
        while (query.next()) {
            const qint64 seq = query.value(0).toLongLong();
            Entry entry{&table, query.value(1).toByteArray(), {}};
            for (int i = 0; i < table.columns.size(); ++i)
                entry.content.append(query.value(2 + i));
            // On a duplicate, the first row read stays in the map and the second only sets twice.
            if (!entries.emplace(seq, std::move(entry)).second && (!twice || seq < *twice))
                twice = seq;
        }
    }
    QSqlQuery head(db);
    if (!head.exec(QStringLiteral("SELECT seq, hash FROM trail_head")))
        return Bad(0, QStringLiteral("the trail's end cannot be read: %1").arg(head.lastError().text()));
    const bool hasHead = head.next();
    const qint64 headSeq = hasHead ? head.value(0).toLongLong() : 0;
    // With no head row the trail's end is seq 0 and TrailStart, which fits only an empty trail.
    const QByteArray headHash = hasHead ? head.value(1).toByteArray() : TrailStart();

    qint64 expected = 1;
    QByteArray previous = TrailStart();
    for (const auto& [seq, entry] : entries) {
        // Seqs 1, 2, 4: at 4 the expected seq is 3, so record 3 is reported missing.
        if (seq > expected)
            return Bad(expected,
                       QStringLiteral("record %1 is missing: removed outside the tool").arg(expected));
        // A seq of 0 or less sorts first and lands here, since expected starts at 1.
        if (seq < expected || (twice && seq == *twice))
            return Bad(seq, Described(seq, entry) + QStringLiteral(" was put in outside the tool"));
        if (TrailHash(previous, entry.table->tag, seq, entry.content) != entry.hash)
            return Bad(seq,
                       Described(seq, entry) + QStringLiteral(" was changed or put in outside the tool"));
        previous = entry.hash;
        ++expected;
    }
    const qint64 last = expected - 1;
    if (!hasHead && last > 0)
        return Bad(last,
                   QStringLiteral("the record of the trail's end is missing: removed outside the tool"));
    if (headSeq > last)
        return Bad(last + 1, QStringLiteral("record %1 is missing: removed outside the tool").arg(last + 1));
    // Head at 5 with records up to 7: record 6 is reported. entries.at finds it because the loop
    // has already proved seqs 1 to last have no gaps.
    if (headSeq < last && headSeq >= 0)
        return Bad(headSeq + 1, Described(headSeq + 1, entries.at(headSeq + 1)) +
                                    QStringLiteral(" was put in outside the tool"));
    // Left for this test: a negative head seq, or a head hash that differs from the chain's end.
    if (headSeq < last || headHash != previous)
        return Bad(last,
                   QStringLiteral("record %1 does not end the trail as recorded: changed outside the tool")
                       .arg(last));
    return {true, last, 0, {}};
}

QString TrailCheckText(const QString& path, const TrailCheck& check) {
    const QString history = QStringLiteral("History ") + QDir::toNativeSeparators(path);
    // For example, "History C:\x.db is intact: 12 records."
    if (check.intact)
        return history + QStringLiteral(" is intact: %1 records.").arg(check.entries);
    return history + QStringLiteral(" is NOT intact: ") + check.problem + u'.';
}
