#include "VerifyHistoryCommand.h"

#include "AuditTrail.h"
#include "HistoryFile.h"
#include "HistorySchema.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {
constexpr int kIntact = 0;
constexpr int kNotIntact = 1;
constexpr int kUnreadable = 2;

int Unreadable(QTextStream& out, const QString& path, const QString& reason) {
    out << "History " << QDir::toNativeSeparators(path) << " cannot be checked: " << reason << Qt::endl;
    return kUnreadable;
}

int Check(const HistoryConnection& connection, const QString& path, QTextStream& out) {
    const QSqlDatabase db = connection.database();
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
        return Unreadable(out, path, version.lastError().text());
    if (version.value(0).toInt() != HistorySchemaVersion())
        return Unreadable(out, path,
                          version.value(0).toInt() == 0
                              ? QStringLiteral("it is no history file")
                              : QStringLiteral("it is of another version of the tool"));
    const TrailCheck check = VerifyTrail(db);
    out << TrailCheckText(path, check) << Qt::endl;
    return check.intact ? kIntact : kNotIntact;
}
} // namespace

int VerifyHistoryCommand(const QString& path, QTextStream& out) {
    if (!QFileInfo(path).isFile())
        return Unreadable(out, path, QStringLiteral("there is no such file"));
    HistoryConnection connection;
    QString error;
    if (!connection.open(path, true, &error))
        return Unreadable(out, path, error);
    return Check(connection, path, out);
}
