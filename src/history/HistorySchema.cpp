#include "HistorySchema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace {
using Step = std::vector<const char*>;

// Step n brings a file from version n - 1 to version n. A new version adds a step at the end; a step
// once released is never changed.
const std::vector<Step>& Steps() {
    // Built once, on the first call. HistorySchemaVersion and the migration loop both read this
    // list, so the version is its length. The meters view takes a serial's model from its visit
    // with the latest at_ms, with seq breaking ties.
    static const std::vector<Step> steps{
        // 1: the trail's tables, its end, and the meters as seen through their visits.
        {
            "CREATE TABLE trail_head (one INTEGER PRIMARY KEY CHECK (one = 1), seq INTEGER NOT NULL, "
            "hash BLOB NOT NULL)",
            "CREATE TABLE visits (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT NULL, "
            "serial TEXT NOT NULL, model TEXT NOT NULL, identity TEXT NOT NULL, tool_version TEXT NOT NULL, "
            "port TEXT NOT NULL, technician TEXT NOT NULL)",
            "CREATE INDEX visits_by_serial ON visits (serial, at_ms)",
            "CREATE TABLE visit_ends (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT NULL, "
            "visit INTEGER NOT NULL)",
            "CREATE INDEX visit_ends_by_visit ON visit_ends (visit)",
            "CREATE TABLE set_records (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT NULL, "
            "visit INTEGER NOT NULL, idx INTEGER NOT NULL, name TEXT NOT NULL, value_before TEXT, "
            "value_written TEXT NOT NULL, value_read_back TEXT, outcome TEXT NOT NULL, origin TEXT NOT NULL, "
            "origin_detail TEXT NOT NULL)",
            "CREATE INDEX set_records_by_visit ON set_records (visit, idx)",
            "CREATE TABLE snapshots (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT NULL, "
            "visit INTEGER NOT NULL, kind TEXT NOT NULL, file_name TEXT NOT NULL, lines TEXT NOT NULL)",
            "CREATE INDEX snapshots_by_visit ON snapshots (visit)",
            "CREATE TABLE results (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT NULL, "
            "visit INTEGER NOT NULL, procedure TEXT NOT NULL, figures TEXT NOT NULL)",
            "CREATE INDEX results_by_visit ON results (visit)",
            "CREATE VIEW meters AS SELECT serial, "
            "(SELECT model FROM visits AS latest WHERE latest.serial = visits.serial "
            "ORDER BY at_ms DESC, seq DESC LIMIT 1) AS model, "
            "MAX(at_ms) AS last_visit_ms, COUNT(*) AS visit_count FROM visits GROUP BY serial",
        },
        // 2: a set is recorded as it leaves the link; the meter's answer and the flow's read-back
        // follow it as entries of their own.
        {
            "CREATE TABLE set_follow_ups (seq INTEGER PRIMARY KEY, hash BLOB NOT NULL, at_ms INTEGER NOT "
            "NULL, "
            "visit INTEGER NOT NULL, set_seq INTEGER NOT NULL, outcome TEXT NOT NULL, value_read_back TEXT)",
            "CREATE INDEX set_follow_ups_by_set ON set_follow_ups (set_seq, seq)",
        },
    };
    return steps;
}

int UserVersion(QSqlQuery& query, bool* ok) {
    *ok = query.exec(QStringLiteral("PRAGMA user_version")) && query.next();
    const int version = *ok ? query.value(0).toInt() : 0;
    query.finish();
    return version;
}
} // namespace

// With the two steps above this is 2.
int HistorySchemaVersion() {
    return int(Steps().size());
}

MigrationResult MigrateHistory(QSqlDatabase& db, QString* error, QString* nativeCode) {
    QSqlQuery query(db);
    // Reads the error before the rollback, and rolls back on a separate query object, so the
    // failing query's lastError is the one reported.
    const auto failed = [&] {
        *error = query.lastError().text();
        *nativeCode = query.lastError().nativeErrorCode();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return MigrationResult::Failed;
    };
    bool ok = false;
    int version = UserVersion(query, &ok);
    if (!ok)
        return failed();
    // The fast path takes no lock, so opening a current file never waits on another instance.
    if (version == HistorySchemaVersion())
        return MigrationResult::Done;
    // Another instance may be migrating the same file: the write lock first, then the version again.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failed();
    // Another instance may have finished the upgrade while this one waited for the lock, so only
    // the version read under the lock decides which steps run.
    version = UserVersion(query, &ok);
    if (!ok)
        return failed();
    // The file is left unchanged for the tool that knows its layout.
    if (version > HistorySchemaVersion()) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return MigrationResult::NewerFile;
    }
    // Step n sits at position n - 1. A file at version 1 runs only Steps()[1] (version 2), and a
    // new file at 0 runs both steps.
    for (size_t step = size_t(version); step < Steps().size(); ++step) {
        for (const char* statement : Steps()[step]) {
            if (!query.exec(QString::fromLatin1(statement)))
                return failed();
        }
    }
    // The version is written in the same transaction, so the COMMIT makes the tables and the
    // number visible together. A failed COMMIT goes through failed and rolls back.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(HistorySchemaVersion())) ||
        !query.exec(QStringLiteral("COMMIT")))
        return failed();
    return MigrationResult::Done;
}
