/*
 * Gives the file picker's start folders, best first; both platforms end with the file system root
 * as the last choice.
 */
#include "UserFolders.h"

#include <QDir>
#include <QStandardPaths>

QStringList PickerStartFolders() {
#ifdef Q_OS_WIN
    return {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath(),
            QDir::rootPath()};
#else
    return {QDir::currentPath(), QDir::homePath(), QDir::rootPath()};
#endif
}
