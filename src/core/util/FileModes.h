#pragma once

#include <QFile>
#include <QString>

// Owner-only files (configuration files, which hold the password, and the service history). On Linux
// that is mode 0600. On Windows these calls do nothing: NTFS keeps access lists, not modes, and the
// tool's own files live in the user's profile folders, which other users cannot open.
namespace FileModes {

// Narrows an open file to its owner. A file system without owner rights (a memory stick) keeps its
// own and still takes the file.
void RestrictToOwner(QFileDevice& file);

// Creates the file for writing, owner-only from its first moment; false when it exists already or
// cannot be made (file.errorString() says why).
bool CreateOwnerOnly(QFile& file);

// Gives `to` the access rights of `from`, so that a file written anew and renamed over `from` keeps
// the rights `from` had.
void CopyMode(const QString& from, const QString& to);

// True when the folder belongs to this user and nobody else may write into it: a folder whose files
// steer the program must not take files from other users. Always true on Windows (see above).
bool PrivateFolder(const QString& path);

} // namespace FileModes
