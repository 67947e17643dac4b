#pragma once

#include <QList>
#include <QString>

// One entry of the picker's drive list: a folder the user starts from, and how the list shows it.
struct DriveEntry {
    QString path;
    QString text;

    bool operator==(const DriveEntry&) const = default;
};

// A mounted file system as the storage model reports it.
struct MountedVolume {
    QString rootPath;
    QString name; // label; may be empty
};

// The drive list from the mounted volumes: the file system root first, then the user's home folder,
// then every other volume in path order (removable media among them), each path once.
QList<DriveEntry> OrderDrives(const QList<MountedVolume>& volumes, const QString& rootPath,
                              const QString& homePath);

// The drives of this machine: the mounted file systems that hold folders, and the user's home.
QList<DriveEntry> MountedDrives();

// True when folder is the drive's path or lies below it.
bool FolderOnDrive(const QString& drive, const QString& folder);

// The entry whose path holds folder, the longest such path winning; -1 when none does.
int DriveHolding(const QList<DriveEntry>& drives, const QString& folder);
