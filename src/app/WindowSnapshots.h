#pragma once

#include <QDir>
#include <QFileSystemWatcher>
#include <QObject>

// For the desktop suite, which clicks the running program through a real X server and must know
// whether the screen shows what each window drew. Off unless KZ9_WINDOW_SNAPSHOTS names a folder:
// then a file "request-<n>" put there is answered by a folder "snapshot-<n>" holding every visible
// top-level window as it paints itself (grab()), with its place on the screen and the places of its
// named controls. The answer appears whole (written aside, then renamed), the request is removed.
// The same folder takes clicks and typed lines (ControlRequests).
class WindowSnapshots : public QObject {
    Q_OBJECT
public:
    // Null unless the environment asks for snapshots.
    static WindowSnapshots* FromEnvironment(QObject* parent);

private:
    WindowSnapshots(const QString& folder, QObject* parent);
    void answerRequests();
    bool writeSnapshot(const QString& name);

    QDir m_folder;
    QFileSystemWatcher m_watcher;
};
