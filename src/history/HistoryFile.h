#pragma once

#include <QSqlDatabase>
#include <QString>

// A QSQLITE connection of its own, for one object on one thread: its name is unique, and the
// connection is removed with it. Queries made on it must be gone before close() or the destructor.
class HistoryConnection {
public:
    HistoryConnection();
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    // Opens the file as it is: readOnly neither creates nor changes it.
    bool open(const QString& path, bool readOnly, QString* error);
    void close();
    QSqlDatabase database() const;

private:
    QString m_name;
};

// How long a statement waits for another instance's lock before the history gives up.
inline constexpr int kHistoryBusyTimeoutMs = 1000;

struct HistoryOpening {
    bool ok = false;
    // What to tell the user once: why history is off, or that a damaged file was moved aside (the
    // history then goes on in a new file). Empty when all went well.
    QString notice;
};

// Opens (and first creates, readable by its owner only) the history file at path for writing, in WAL
// mode, and brings it to the present schema. A file that is no database, or a damaged one, is moved
// aside as "<name>.corrupt-<time>" and a new one started.
HistoryOpening OpenHistoryFile(HistoryConnection& connection, const QString& path);

// Opens the history file at path to read it as it is, nothing created or changed; empty when it
// is a history of this version, else why it cannot be read as one.
QString OpenHistoryToRead(HistoryConnection& connection, const QString& path);

// The notice of a history that is off: the file, why, and that the meter work goes on.
QString HistoryOffNotice(const QString& path, const QString& reason);

// True when the database's error code says the file is no database or is damaged.
bool IsDamagedFileCode(const QString& nativeCode);
