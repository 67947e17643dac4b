/*
 * Resolves which history file to use: the chosen path, else history.sqlite in the writable
 * application data location.
 */
#include "HistoryChoice.h"

#include <QDir>
#include <QStandardPaths>

QString HistoryChoice::filePath() const {
    return path.isEmpty() ? DefaultPath() : path;
}

QString HistoryChoice::DefaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("history.sqlite"));
}
