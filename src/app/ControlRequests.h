#pragma once

#include <QDir>
#include <QObject>
#include <QTimer>

class QWidget;

// For scripts that drive the running program with no person at it (the Windows test under Wine),
// through the folder of the window snapshots: a file "click-<n>" holding "<window>\n<control>"
// clicks that button, and "enter-<n>" holding "<window>\n<text>" types the text into the window's
// line and presses Return. A window is named by its class, object name or title, a control by its
// object name or caption. Requests are carried out one at a time in number order, each once its
// window and an enabled control are shown; "done-<n>" then appears and the request is removed.
class ControlRequests : public QObject {
    Q_OBJECT
public:
    ControlRequests(const QDir& folder, QObject* parent);
    // Carries out the next request whose window is ready; looks again shortly while any wait.
    void carryOut();

private:
    bool perform(const QString& kind, const QStringList& lines);
    static QWidget* window(const QString& name);
    static QWidget* control(QWidget* window, const QString& name);

    QDir m_folder;
    QTimer m_retry;
};
