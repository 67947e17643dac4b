#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>

// The trail is every entry the history appends: the start and end of each visit, each set request,
// each snapshot and each procedure result, each kind in a table of its own. All kinds share one
// sequence (1, 2, 3 ...) and each entry carries the SHA-256 of the previous entry's hash followed by
// its own content, so an entry changed, removed or put in outside the tool breaks the chain there.
// The last sequence number and hash are also kept apart (trail_head), so that removing the newest
// entries shows too.
enum class TrailKind : quint8 { Visit, VisitEnd, Set, Snapshot, Result, SetFollowUp };

struct TrailTable {
    TrailKind kind;
    QString tag; // names the kind inside the hashed content
    QString table;
    // The content's columns in the order they are hashed; the first is always at_ms.
    QStringList columns;
};

const std::array<TrailTable, 6>& TrailTables();
const TrailTable& TrailTableOf(TrailKind kind);

// The hash of an entry. Each field goes in with its type and, for a text, its length first, so no two
// different contents give the same bytes: a null as "N", a whole number as "I" and 8 bytes big-endian,
// a text as "T", its UTF-8 length in 4 bytes big-endian and its UTF-8 bytes.
QByteArray TrailHash(const QByteArray& previous, const QString& tag, qint64 seq, const QVariantList& content);
// What the first entry's hash follows.
QByteArray TrailStart();

struct TrailCheck {
    bool intact = false;
    qint64 entries = 0;
    qint64 firstBad = 0; // the sequence number of the first entry found wrong, 0 when intact
    QString problem;     // what is wrong with it, for a person
};

// Recomputes the whole chain from the tables as they stand.
TrailCheck VerifyTrail(const QSqlDatabase& db);

// What a check found, for a person: that the history at path is intact with its count of records,
// or the first record found wrong.
QString TrailCheckText(const QString& path, const TrailCheck& check);
