/*
 * Opens the history file through a uniquely named QSQLITE connection, either for writing or only
 * for reading. For writing, TryOpen creates the file with owner-only rights if missing, opens it
 * with a busy time-out, switches it to WAL with NORMAL sync and migrates its schema;
 * OpenHistoryFile moves a file that SQLite reports as damaged or no database aside and tries once
 * more on a new one. For reading, the file is opened read-only and accepted only when its
 * user_version equals the present schema version.
 */
#include "HistoryFile.h"

#include "FileModes.h"
#include "HistorySchema.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace {
// SQLite primary result codes; extended codes carry them in their low byte, hence the & 0xff
// wherever they are compared.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// The file is created before the database opens it, so that it never exists with wider rights; the
// database gives its -wal and -shm files the same rights.
bool CreateOwnerOnly(const QString& path, QString* error) {
    if (QFileInfo::exists(path))
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("its folder cannot be made");
        return false;
    }
    QFile file(path);
    if (FileModes::CreateOwnerOnly(file))
        return true;
    if (QFileInfo::exists(path)) // another instance made it meanwhile
        return true;
    *error = file.errorString();
    return false;
}

// Moves the damaged file and its journal aside; the shared-memory index goes, since it describes them.
QString MoveAside(const QString& path) {
    // When the stamped name already exists, -2, -3 and so on are appended until a free name is
    // found.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
    // Only a failed rename of the main file gives up, with an empty result; failures renaming the
    // -wal file or removing the -shm file are ignored.
    if (!QFile::rename(path, aside))
        return {};
    QFile::rename(path + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    return aside;
}

// Switching a new file to WAL while another instance opens it too can be refused at once, without
// the busy time-out: such a statement is tried again until the time-out has passed.
bool ExecWaiting(QSqlQuery& query, const QString& sql) {
    QDeadlineTimer deadline(kHistoryBusyTimeoutMs);
    while (!query.exec(sql)) {
        // Only busy and locked are retried, every 5 ms, until kHistoryBusyTimeoutMs has passed;
        // any other error returns at once.
        const int code = query.lastError().nativeErrorCode().toInt() & 0xff;
        if ((code != kSqliteBusy && code != kSqliteLocked) || deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

struct Attempt {
    bool ok = false;
    bool damaged = false;
    QString reason;
};

Attempt TryOpen(HistoryConnection& connection, const QString& path) {
    QString error;
    if (!CreateOwnerOnly(path, &error) || !connection.open(path, false, &error))
        return {false, false, error};
    QSqlDatabase db = connection.database();
    QString code;
    {
        // The query lives in its own scope so it is gone before connection.close() below, as the
        // connection requires.
        QSqlQuery query(db);
        const char* const pragmas[] = {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"};
        for (const char* pragma : pragmas) {
            if (!ExecWaiting(query, QString::fromLatin1(pragma))) {
                error = query.lastError().text();
                code = query.lastError().nativeErrorCode();
                break;
            }
            query.finish();
        }
    }
    if (error.isEmpty()) {
        switch (MigrateHistory(db, &error, &code)) {
        case MigrationResult::Done:
            return {true, false, {}};
        case MigrationResult::NewerFile:
            // A newer file is neither damaged nor moved aside: history just stays off.
            return {false, false, QStringLiteral("it was written by a newer version of the tool")};
        case MigrationResult::Failed:
            break;
        }
    }
    connection.close();
    return {false, IsDamagedFileCode(code), error};
}
} // namespace

// The UUID makes each connection name unique, so several HistoryConnection objects can be open in
// one process.
HistoryConnection::HistoryConnection()
    : m_name(QStringLiteral("kz9-history-") + QUuid::createUuid().toString(QUuid::Id128)) {}

HistoryConnection::~HistoryConnection() {
    close();
    QSqlDatabase::removeDatabase(m_name);
}

bool HistoryConnection::open(const QString& path, bool readOnly, QString* error) {
    // Reopening reuses the connection already registered under this name instead of adding it
    // again.
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    if (!db.isValid()) {
        *error = QStringLiteral("the SQLite driver of Qt is not installed");
        return false;
    }
    db.setDatabaseName(path);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kHistoryBusyTimeoutMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (db.open())
        return true;
    *error = db.lastError().text();
    return false;
}

void HistoryConnection::close() {
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

QSqlDatabase HistoryConnection::database() const {
    return QSqlDatabase::database(m_name, false);
}

QString HistoryOffNotice(const QString& path, const QString& reason) {
    return QStringLiteral("History is off: %1 cannot be used (%2). The meter work goes on without it.")
        .arg(QDir::toNativeSeparators(path), reason);
}

bool IsDamagedFileCode(const QString& nativeCode) {
    bool ok = false;
    // An empty or non-numeric code fails toInt and is never taken as damage.
    const int primary = nativeCode.toInt(&ok) & 0xff;
    return ok && (primary == kSqliteCorrupt || primary == kSqliteNotADatabase);
}

QString OpenHistoryToRead(HistoryConnection& connection, const QString& path) {
    if (!QFileInfo(path).isFile())
        return QStringLiteral("there is no such file");
    QString error;
    if (!connection.open(path, true, &error))
        return error;
    QSqlQuery version(connection.database());
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        return version.lastError().text();
    // A database whose user_version was never set reads 0, reported as no history file; any other
    // mismatch is another version.
    if (version.value(0).toInt() != HistorySchemaVersion())
        return version.value(0).toInt() == 0 ? QStringLiteral("it is no history file")
                                             : QStringLiteral("it is of another version of the tool");
    return {};
}

HistoryOpening OpenHistoryFile(HistoryConnection& connection, const QString& path) {
    // The damaged file is moved aside only once; if the new file fails as well, the notice tells
    // both that the file was moved and why history is off.
    const Attempt first = TryOpen(connection, path);
    if (first.ok)
        return {true, {}};
    if (!first.damaged)
        return {false, HistoryOffNotice(path, first.reason)};
    const QString aside = MoveAside(path);
    if (aside.isEmpty())
        return {false, HistoryOffNotice(path, first.reason + QStringLiteral("; it cannot be moved aside"))};
    const QString moved =
        QStringLiteral("The history file %1 was damaged (%2): it was moved aside as %3 and a new "
                       "history was started.")
            .arg(QDir::toNativeSeparators(path), first.reason, QFileInfo(aside).fileName());
    const Attempt second = TryOpen(connection, path);
    if (second.ok)
        return {true, moved};
    return {false, moved + u' ' + HistoryOffNotice(path, second.reason)};
}
