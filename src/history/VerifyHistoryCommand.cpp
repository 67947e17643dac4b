/*
 * Opens the history for reading, runs VerifyTrail on its database and prints TrailCheckText's
 * report. A file that cannot be opened is reported by Unreadable instead.
 */
#include "VerifyHistoryCommand.h"

#include "AuditTrail.h"
#include "HistoryFile.h"

#include <QDir>
#include <QTextStream>

namespace {
constexpr int kIntact = 0;
constexpr int kNotIntact = 1;
constexpr int kUnreadable = 2;

int Unreadable(QTextStream& out, const QString& path, const QString& reason) {
    out << "History " << QDir::toNativeSeparators(path) << " cannot be checked: " << reason << Qt::endl;
    return kUnreadable;
}
} // namespace

int VerifyHistoryCommand(const QString& path, QTextStream& out) {
    HistoryConnection connection;
    // An empty reason means the file opened; any other text is why it could not be read.
    if (const QString reason = OpenHistoryToRead(connection, path); !reason.isEmpty())
        return Unreadable(out, path, reason);
    const TrailCheck check = VerifyTrail(connection.database());
    out << TrailCheckText(path, check) << Qt::endl;
    return check.intact ? kIntact : kNotIntact;
}
