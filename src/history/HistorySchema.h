#pragma once

#include <QSqlDatabase>
#include <QString>

// The history file's layout. PRAGMA user_version holds the version a file is at; each version has
// one step that brings a file from the version before to it, run in order in one transaction.
int HistorySchemaVersion();

enum class MigrationResult { Done, NewerFile, Failed };

// Brings the file to the present version. A file of a later version than this tool knows is left as
// it is (NewerFile). On Failed, error holds the database's message and nativeCode its code.
MigrationResult MigrateHistory(QSqlDatabase& db, QString* error, QString* nativeCode);
