/*
 * Answers snapshot requests in a folder named by KZ9_WINDOW_SNAPSHOTS, which is used only if it
 * exists and passes FileModes::PrivateFolder. Each file "request-X" becomes a folder "snapshot-X"
 * holding a PNG grab of each visible top-level window and a windows.json describing them, and the
 * request file is then deleted. A directory watcher triggers each scan, and one more runs at
 * construction. The same folder also drives a ControlRequests for click and enter files.
 */
#include "WindowSnapshots.h"

#include "ControlRequests.h"
#include "FileModes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QWidget>

#include <cstdio>

namespace {

// Every rectangle in the JSON is written as [x, y, width, height].
QJsonArray Rect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// A control's text as the user reads it, so that a test can find an unnamed button by its caption.
QString VisibleText(const QWidget* w) {
    // The button text keeps its "&" marker, so "&Cancel" is written as is, unlike the caption that
    // ControlRequests matches.
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    return {};
}

QJsonObject Describe(QWidget* window, const QString& image) {
    QJsonObject controls;
    QJsonArray buttons;
    // findChildren walks all descendants, not just direct children.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisible())
            continue;
        // Global screen coordinates, so rectangles from different windows can be compared.
        const QRect place(child->mapToGlobal(QPoint(0, 0)), child->size());
        // Only named controls go into "controls", keyed by name, so a repeated name keeps the last
        // one's rectangle; Qt's internal "qt_" names are left out.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            controls.insert(child->objectName(), Rect(place));
        if (qobject_cast<QAbstractButton*>(child))
            buttons.append(QJsonObject{{"text", VisibleText(child)}, {"rect", Rect(place)}});
    }
    return {{"class", QString::fromLatin1(window->metaObject()->className())},
            {"name", window->objectName()},
            {"title", window->windowTitle()},
            {"active", window->isActiveWindow()},
            {"modal", window->isModal()},
            {"rect", Rect(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()))},
            {"image", image},
            {"controls", controls},
            {"buttons", buttons}};
}

} // namespace

WindowSnapshots* WindowSnapshots::FromEnvironment(QObject* parent) {
    const QString folder = qEnvironmentVariable("KZ9_WINDOW_SNAPSHOTS");
    if (folder.isEmpty() || !QDir(folder).exists())
        return nullptr;
    // The folder's files click buttons that write to the meter: other users must not be able to
    // put one there.
    if (!FileModes::PrivateFolder(folder)) {
        std::fprintf(stderr,
                     "kz9-service: KZ9_WINDOW_SNAPSHOTS is ignored: %s is not a folder of this user's that "
                     "only this user may write into\n",
                     qPrintable(QDir::toNativeSeparators(folder)));
        return nullptr;
    }
    return new WindowSnapshots(folder, parent);
}

WindowSnapshots::WindowSnapshots(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder) {
    new ControlRequests(m_folder, this);
    m_watcher.addPath(m_folder.absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &WindowSnapshots::answerRequests);
    // Answers requests already waiting, since the watcher reports only later changes.
    answerRequests();
}

void WindowSnapshots::answerRequests() {
    for (const QString& request : m_folder.entryList({QStringLiteral("request-*")}, QDir::Files)) {
        const QString name = QStringLiteral("snapshot-") + request.mid(int(qstrlen("request-")));
        // A failed snapshot leaves its request in place, to be tried again at the next change in
        // the folder.
        if (writeSnapshot(name))
            m_folder.remove(request);
    }
}

bool WindowSnapshots::writeSnapshot(const QString& name) {
    const QString aside = name + QStringLiteral(".part");
    QDir part(m_folder.filePath(aside));
    // Clears a half-built folder left by an earlier failed try under the same name.
    part.removeRecursively();
    if (!m_folder.mkdir(aside))
        return false;
    QJsonArray windows;
    int n = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Numbered over visible windows only, so window-n.png matches the n-th entry of
        // windows.json.
        const QString image = QStringLiteral("window-%1.png").arg(n++);
        window->grab().save(part.filePath(image));
        windows.append(Describe(window, image));
    }
    QSaveFile index(part.filePath(QStringLiteral("windows.json")));
    if (!index.open(QIODevice::WriteOnly))
        return false;
    index.write(QJsonDocument(windows).toJson());
    // The snapshot is built in the ".part" folder and renamed only after the index is committed,
    // so a reader never sees a partial one.
    return index.commit() && m_folder.rename(aside, name);
}
