/*
 * Checks a file name before writing and phrases the replace question, both showing native
 * separators.
 */
#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

QString UnwritableNameReason(const QString& name) {
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')))
        return QStringLiteral("the name holds a wildcard (* or ?)");
    // absoluteDir resolves a relative name against the current directory, so only that folder's
    // existence is tested.
    const QDir folder = QFileInfo(name).absoluteDir();
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder.path()));
    return {};
}

QString ReplaceFileQuestion(const QString& name) {
    return QStringLiteral("The file %1 exists. Replace it?").arg(QDir::toNativeSeparators(name));
}
