/*
 * Gives files owner-only rights on platforms other than Windows, through Qt permissions, and
 * checks folders against the process's real user id. On Windows the calls set no rights and the
 * folder check reports true.
 */
#include "FileModes.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace FileModes {

void RestrictToOwner([[maybe_unused]] QFileDevice& file) {
#ifndef Q_OS_WIN
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

bool CreateOwnerOnly(QFile& file) {
#ifdef Q_OS_WIN
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#else
    // Passing the rights to open() makes the file owner-only from its creation; NewOnly refuses a
    // file that already exists.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

void CopyMode([[maybe_unused]] const QString& from, [[maybe_unused]] const QString& to) {
#ifndef Q_OS_WIN
    QFile::setPermissions(to, QFile::permissions(from));
#endif
}

bool PrivateFolder([[maybe_unused]] const QString& path) {
#ifdef Q_OS_WIN
    return true;
#else
    const QFileInfo folder(path);
    return folder.isDir() && folder.ownerId() == ::getuid() &&
           !(folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
#endif
}

} // namespace FileModes
