/*
 * Builds the file picker's drive list from the mounted volumes and finds which entry holds a given
 * folder. OrderDrives places the root first, then home, then the other volumes sorted by cleaned
 * path, skipping empty or repeated paths. MountedDrives feeds it the live mounts. All comparisons
 * use cleaned paths, so trailing slashes and dot segments do not matter.
 */
#include "DriveList.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
QString Clean(const QString& path) {
    return QDir::cleanPath(path);
}
} // namespace

QList<DriveEntry> OrderDrives(const QList<MountedVolume>& volumes, const QString& rootPath,
                              const QString& homePath) {
    QList<DriveEntry> drives;
    const auto add = [&](const QString& path, const QString& name) {
        const QString clean = Clean(path);
        const bool known = std::any_of(drives.cbegin(), drives.cend(),
                                       [&](const DriveEntry& drive) { return drive.path == clean; });
        // A path already present is compared after cleaning, so "/home/u/" and "/home/u" count
        // once and the first one added wins.
        if (path.isEmpty() || known)
            return;
        const QString native = QDir::toNativeSeparators(clean);
        // A volume at "/media/usb" labelled "USB" shows as "/media/usb [USB]". Without a label,
        // only the native path is shown.
        drives.append({clean, name.isEmpty() ? native : native + QStringLiteral(" [%1]").arg(name)});
    };
    QList<MountedVolume> others;
    QString rootName;
    // Volumes mounted at the root lend only their label to the root entry: the first non-empty
    // label found is used.
    for (const MountedVolume& volume : volumes) {
        if (Clean(volume.rootPath) != Clean(rootPath))
            others.append(volume);
        else if (rootName.isEmpty())
            rootName = volume.name;
    }
    add(rootPath, rootName);
    add(homePath, QStringLiteral("home"));
    std::sort(others.begin(), others.end(), [](const MountedVolume& a, const MountedVolume& b) {
        return Clean(a.rootPath) < Clean(b.rootPath);
    });
    for (const MountedVolume& volume : std::as_const(others))
        add(volume.rootPath, volume.name);
    return drives;
}

QList<DriveEntry> MountedDrives() {
    QList<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        // Files mounted over files (a container's resolv.conf, say) are no place to keep a file in.
        if (storage.isValid() && storage.isReady() && QFileInfo(storage.rootPath()).isDir())
            volumes.append({storage.rootPath(), storage.name()});
    }
    return OrderDrives(volumes, QDir::rootPath(), QDir::homePath());
}

bool FolderOnDrive(const QString& drive, const QString& folder) {
    const QString top = Clean(drive);
    const QString clean = Clean(folder);
    // An empty drive path holds nothing. A folder equal to the drive's path lies on it.
    if (top.isEmpty() || clean == top)
        return !top.isEmpty();
    // The added slash keeps "/mnt/a" from matching "/mnt/ab". The root "/" already ends in one.
    return clean.startsWith(top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/'));
}

int DriveHolding(const QList<DriveEntry>& drives, const QString& folder) {
    const QString clean = Clean(folder);
    int best = -1;
    for (int i = 0; i < drives.size(); ++i) {
        // For "/home/u/docs" with entries "/" and "/home/u", both match and "/home/u" wins by
        // length.
        if (FolderOnDrive(drives.at(i).path, clean) &&
            (best < 0 || drives.at(i).path.size() > drives.at(best).path.size()))
            best = i;
    }
    return best;
}
