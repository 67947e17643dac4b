#include "FileModes.h"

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
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

void CopyMode([[maybe_unused]] const QString& from, [[maybe_unused]] const QString& to) {
#ifndef Q_OS_WIN
    QFile::setPermissions(to, QFile::permissions(from));
#endif
}

} // namespace FileModes
